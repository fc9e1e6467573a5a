// Test main for the Qt side: a headless QApplication with the C numeric
// locale and a pinned en_US user locale. Message boxes and modal dialogs go
// to recorders that fail the running test unless the test installed its own.
#include <cstring>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"
#include "tests/support/qt/HeadlessQt.h"

int main(int argc, char** argv)
{
    // The build lists the tests after each link: that needs no application,
    // whose start would only warn of the build's missing runtime folder.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    testsupport::SetHeadlessEnvironment();
    plat::Application app(argc, argv);
    testsupport::PinTestLocales();

    auto sink = std::make_shared<plat::RecordingSink>();
    sink->onUnexpected = [](const plat::RecordingSink::Box& box) {
        ADD_FAILURE() << "Unexpected message box \"" << box.title << "\": " << box.text;
    };
    plat::SetMessageSink(sink);
    plat::SetModalRunner([](QDialog& dialog) {
        ADD_FAILURE() << "Unexpected modal dialog \"" << dialog.windowTitle().toStdString() << "\"";
        return IDCANCEL;
    });

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
