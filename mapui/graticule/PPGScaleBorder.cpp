/*
 * Edits m_Values in place: the style goes through DoDataExchange as a radio index, and each colour
 * is handed to its button by address, outside the exchange. BuildControls makes the buttons and
 * empty placeholders, and OnInitDialog then lays the colour swatches over the placeholders.
 */
#include "mapui/graticule/PPGScaleBorder.h"

#include <algorithm>

#include <vector>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "mapui/controls/PageControls.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/gdi/syscolors.h"

CPPGScaleBorder::CPPGScaleBorder() : CPropertyPage(195, 127, "Scale Border")
{
    // Only the colours are set here. SetScaleBorder replaces the whole structure, so these hold
    // just for a page that was given no values.
    m_Values.background = GetSysColor(COLOR_BTNFACE);
    m_Values.corner = GetSysColor(COLOR_3DDKSHADOW);
    m_Values.timeBox = GetSysColor(COLOR_ACTIVECAPTION);
    m_Values.darkBox = GetSysColor(COLOR_BTNSHADOW);
    m_Values.lightBox = GetSysColor(COLOR_BTNHIGHLIGHT);
}

void CPPGScaleBorder::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    t.Add(-1, 138, 7, 50, 51, new QGroupBox("Style"));
    struct Choice {
        int id, y, cx;
        const char* text;
    };
    // DDX_Radio stores the position within the group, not the id, so this order defines the style:
    // Raised is 0, Flat 1 and Simple 2. The ids themselves do not run in that order.
    const Choice styles[] = {
        {IDC_BORDER_RAISED, 18, 38, "&Raised"},
        {IDC_BORDER_FLAT, 30, 27, "&Flat"},
        {IDC_BORDER_SIMPLE, 42, 37, "&Simple"},
    };
    for (const Choice& c : styles)
        AddRadio(t, c.id, 144, c.y, c.cx, 10, c.text);
    struct Colour {
        int button, swatch, y;
        const char* text;
        COLORREF* colour;
        CColorWnd* wnd;
    };
    const Colour colours[] = {
        {IDC_BORDER_BACKGROUND, IDC_BORDER_BACKGROUND_SWATCH, 7, "&Background Color...", &m_Values.background,
         &m_BackgroundSwatch},
        {IDC_BORDER_CORNER, IDC_BORDER_CORNER_SWATCH, 25, "&Corner Color...", &m_Values.corner, &m_CornerSwatch},
        {IDC_BORDER_LIGHT_BOX, IDC_BORDER_LIGHT_BOX_SWATCH, 43, "&Light Box Color...", &m_Values.lightBox,
         &m_LightBoxSwatch},
        {IDC_BORDER_DARK_BOX, IDC_BORDER_DARK_BOX_SWATCH, 61, "&Dark Box Color...", &m_Values.darkBox, &m_DarkBoxSwatch},
        {IDC_BORDER_TIME_BOX, IDC_BORDER_TIME_BOX_SWATCH, 79, "&Time Box Color...", &m_Values.timeBox, &m_TimeBoxSwatch},
    };
    // The buttons share the width their longest text needs in our font,
    // the swatches standing just right of them.
    int width = 0;
    // The common width is known only when all five buttons exist, so resizing and placing the
    // swatches wait for a second loop.
    std::vector<QPushButton*> buttons;
    for (const Colour& c : colours) {
        buttons.push_back(AddButton(t, c.button, 7, c.y, 70, 14, c.text, ColourButton(this, c.colour, c.wnd)));
        width = std::max({width, buttons.back()->width(), buttons.back()->sizeHint().width()});
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->resize(width, buttons[i]->height());
        QLabel* swatch = AddPlaceholder(t, colours[i].swatch, 83, colours[i].y, 15, 14);
        // QRect's right() is the last pixel inside: a button at 10 that is 100 wide gives 109. The
        // swatch moves only when it would stand closer than the gap, and never to the left.
        const int right = buttons[i]->geometry().right() + plat::DialogUnitsToPixelsX(6);
        if (swatch->x() < right)
            swatch->move(right, swatch->y());
    }
}

void CPPGScaleBorder::DoDataExchange(CDataExchange* pDX) { DDX_Radio(pDX, IDC_BORDER_RAISED, m_Values.style); }

BOOL CPPGScaleBorder::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Each row has to pair the same colour, swatch and placeholder as the table in BuildControls,
    // or a button would change another colour's swatch.
    const struct {
        COLORREF colour;
        CColorWnd* wnd;
        int placeholder;
    } swatches[] = {
        {m_Values.background, &m_BackgroundSwatch, IDC_BORDER_BACKGROUND_SWATCH},
        {m_Values.corner, &m_CornerSwatch, IDC_BORDER_CORNER_SWATCH},
        {m_Values.lightBox, &m_LightBoxSwatch, IDC_BORDER_LIGHT_BOX_SWATCH},
        {m_Values.darkBox, &m_DarkBoxSwatch, IDC_BORDER_DARK_BOX_SWATCH},
        {m_Values.timeBox, &m_TimeBoxSwatch, IDC_BORDER_TIME_BOX_SWATCH},
    };
    for (const auto& s : swatches)
        s.wnd->CreateOver(GetDlgItem(s.placeholder), s.colour);
    return TRUE;
}
