/*
 * Edits the text, font and colour of a curved text in m_Values. The text travels through
 * DoDataExchange, while font and colour are changed in place from their buttons and need no
 * exchange.
 */
#include "mapui/objectsheet/PPGBezierText.h"

#include <QPlainTextEdit>

#include "mapui/controls/PageControls.h"
#include "mapui/objectsheet/ObjectFontChoice.h"
#include "platform/ui/gdi/fontmap.h"

const HelpPair CPPGBezierText::kHelp[] = {
    {1081, 1081}, {1082, 1081}, {149, 149}, {150, 150}, {1080, 1080}, {0, 0},
};

CPPGBezierText::CPPGBezierText() : CPropertyPage(195, 127, "Text Attributes")
{
    // A usable font until the sheet writes the object's own.
    m_Values.font.lfHeight = 12;
    m_Values.font.lfWeight = FW_NORMAL;
    plat::SetFaceName(m_Values.font, "Arial");
}

void CPPGBezierText::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    QPlainTextEdit* text = AddTextBox(t, IDC_BEZIERTEXT_TEXT, 7, 18, 181, 54);
    // Typing is a change; the text the page shows on opening is none.
    QObject::connect(text, &QPlainTextEdit::textChanged, this, [this] { SetModified(TRUE); });
    AddButton(t, IDC_BEZIERTEXT_FONT, 8, 76, 50, 14, "&Font...", [this] { OnFont(); });
    AddButton(t, IDC_BEZIERTEXT_COLOR, 8, 92, 50, 14, "&Color...", ColourButton(this, &m_Values.colour, &m_wndColor));
    AddLabel(t, IDC_BEZIERTEXT_LABEL, 7, 7, 50, 8, "Displayed &Text:", text);
    AddPlaceholder(t, IDC_BEZIERTEXT_SWATCH, 60, 92, 12, 12);
}

void CPPGBezierText::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_BEZIERTEXT_TEXT, m_Values.text); }

BOOL CPPGBezierText::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_wndColor.CreateOver(GetDlgItem(IDC_BEZIERTEXT_SWATCH), m_Values.colour);
    mapui::FocusWithAllSelected(GetDlgItem(IDC_BEZIERTEXT_TEXT));
    // FALSE tells the dialog that the focus has been set here; TRUE would let it move to the
    // default control.
    return FALSE;
}

void CPPGBezierText::OnFont()
{
    if (!ChooseObjectFont(this, m_Values.font, m_Values.colour))
        return;
    // The font dialog is given the colour too and may have changed it, so the swatch has to
    // follow.
    m_wndColor.SetColor(m_Values.colour);
    SetModified(TRUE);
}
