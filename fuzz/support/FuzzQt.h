// Set-up for the fuzz targets on the Qt side: a headless application with
// the program's locale rules, message boxes that answer with their first
// button and dialogs that are cancelled, all without showing anything.
#pragma once

#include <memory>

#include <QDialog>
#include <QLocale>

#include "fuzz/support/FuzzSupport.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"

namespace fuzzsupport {

class SilentSink : public plat::MessageSink {
public:
    int Show(QWidget*, const std::string&, const std::string&, UINT type) override
    {
        ++shown;
        return plat::FirstButton(type);
    }
    void Beep(UINT) override {}
    long shown = 0;
};

inline void InitQt()
{
    InitHeadless();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static auto* app = new plat::Application(argc, argv);  // lives until exit
    (void)app;
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    plat::SetMessageSink(std::make_shared<SilentSink>());
    plat::SetModalRunner([](QDialog&) { return IDCANCEL; });
}

}  // namespace fuzzsupport
