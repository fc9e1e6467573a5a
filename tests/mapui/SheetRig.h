// What the tests of the object sheets share: the window-less engine of the
// object tests (one pixel a degree), the installed sheets, a recording message
// box, and a dialog runner that hands each dialog to the step written for
// its kind (the sheet, the colour chooser, the font chooser).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "mapui/MapUiFactory.h"
#include "mapui/objectsheet/ObjectPropertySheet.h"
#include "platform/ui/dialogs/colordialog.h"
#include "platform/ui/dialogs/fontdialog.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"
#include "tests/mapengine/SiteRig.h"

struct SheetRig : SiteRig {
    std::shared_ptr<plat::RecordingSink> sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scopedSink{sink};

    // Each gives the answer for its dialog; a missing step cancels.
    std::function<int(CGOProperties&)> onSheet;
    std::function<int(CColorDialog&)> onColour;
    std::function<int(CFontDialog&)> onFont;
    std::function<int(QDialog&)> onOther;
    int sheets = 0;
    plat::ScopedModalRunner runner{[this](QDialog& d) {
        if (auto* sheet = dynamic_cast<CGOProperties*>(&d)) {
            ++sheets;
            return onSheet ? onSheet(*sheet) : IDCANCEL;
        }
        if (auto* colour = dynamic_cast<CColorDialog*>(&d))
            return onColour ? onColour(*colour) : IDCANCEL;
        if (auto* font = dynamic_cast<CFontDialog*>(&d))
            return onFont ? onFont(*font) : IDCANCEL;
        return onOther ? onOther(d) : IDCANCEL;
    }};

    CMapUiFactory mapUi;
    CScopedMapUiFactory mapUiInstalled{&mapUi};

    // Answers the colour chooser with this colour.
    void ChooseColour(COLORREF colour)
    {
        onColour = [colour](CColorDialog& d) {
            d.SetCurrentColor(colour);
            return IDOK;
        };
    }
};

template <class W>
W* Control(CPropertyPage& page, int id)
{
    W* w = page.GetDlgItemAs<W>(id);
    EXPECT_NE(w, nullptr) << id;
    return w;
}

inline void TypeText(CPropertyPage& page, int id, const char* text)
{
    QWidget* w = page.GetDlgItem(id);
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setText(QString::fromUtf8(text));
    else if (auto* box = qobject_cast<QPlainTextEdit*>(w))
        box->setPlainText(QString::fromUtf8(text));
    else
        ADD_FAILURE() << "no edit " << id;
}

inline std::vector<std::string> Tabs(const CPropertySheet& sheet)
{
    std::vector<std::string> tabs;
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        tabs.push_back(sheet.GetPage(i)->GetCaption());
    return tabs;
}
