#include "mapui/graticule/PPGScaleBorder.h"

#include <algorithm>

#include <vector>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "mapui/controls/PageControls.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/gdi/syscolors.h"

CPPGScaleBorder::CPPGScaleBorder()
    : CPropertyPage(195, 127, "Scale Border"),
      m_crBackground(GetSysColor(COLOR_BTNFACE)),
      m_crCorner(GetSysColor(COLOR_3DDKSHADOW)),
      m_crTimeBox(GetSysColor(COLOR_ACTIVECAPTION)),
      m_crDarkBox(GetSysColor(COLOR_BTNSHADOW)),
      m_crLightBox(GetSysColor(COLOR_BTNHIGHLIGHT))
{
}

void CPPGScaleBorder::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    t.Add(-1, 138, 7, 50, 51, new QGroupBox("Style"));
    struct Choice {
        int id, y, cx;
        const char* text;
    };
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
        {IDC_BORDER_BACKGROUND, IDC_BORDER_BACKGROUND_SWATCH, 7, "&Background Color...", &m_crBackground,
         &m_BackgroundSwatch},
        {IDC_BORDER_CORNER, IDC_BORDER_CORNER_SWATCH, 25, "&Corner Color...", &m_crCorner, &m_CornerSwatch},
        {IDC_BORDER_LIGHT_BOX, IDC_BORDER_LIGHT_BOX_SWATCH, 43, "&Light Box Color...", &m_crLightBox,
         &m_LightBoxSwatch},
        {IDC_BORDER_DARK_BOX, IDC_BORDER_DARK_BOX_SWATCH, 61, "&Dark Box Color...", &m_crDarkBox, &m_DarkBoxSwatch},
        {IDC_BORDER_TIME_BOX, IDC_BORDER_TIME_BOX_SWATCH, 79, "&Time Box Color...", &m_crTimeBox, &m_TimeBoxSwatch},
    };
    // The buttons share the width their longest text needs in our font,
    // the swatches standing just right of them.
    int width = 0;
    std::vector<QPushButton*> buttons;
    for (const Colour& c : colours) {
        buttons.push_back(AddButton(t, c.button, 7, c.y, 70, 14, c.text, ColourButton(this, c.colour, c.wnd)));
        width = std::max({width, buttons.back()->width(), buttons.back()->sizeHint().width()});
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->resize(width, buttons[i]->height());
        QLabel* swatch = AddPlaceholder(t, colours[i].swatch, 83, colours[i].y, 15, 14);
        const int right = buttons[i]->geometry().right() + plat::DialogUnitsToPixelsX(6);
        if (swatch->x() < right)
            swatch->move(right, swatch->y());
    }
}

void CPPGScaleBorder::DoDataExchange(CDataExchange* pDX) { DDX_Radio(pDX, IDC_BORDER_RAISED, m_nStyle); }

BOOL CPPGScaleBorder::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    const struct {
        COLORREF colour;
        CColorWnd* wnd;
        int placeholder;
    } swatches[] = {
        {m_crBackground, &m_BackgroundSwatch, IDC_BORDER_BACKGROUND_SWATCH},
        {m_crCorner, &m_CornerSwatch, IDC_BORDER_CORNER_SWATCH},
        {m_crLightBox, &m_LightBoxSwatch, IDC_BORDER_LIGHT_BOX_SWATCH},
        {m_crDarkBox, &m_DarkBoxSwatch, IDC_BORDER_DARK_BOX_SWATCH},
        {m_crTimeBox, &m_TimeBoxSwatch, IDC_BORDER_TIME_BOX_SWATCH},
    };
    for (const auto& s : swatches)
        s.wnd->CreateOver(GetDlgItem(s.placeholder), s.colour);
    return TRUE;
}
