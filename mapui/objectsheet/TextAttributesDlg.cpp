/*
 * Collects the text, font and colour for a new curved text. Only the text goes through the data
 * exchange; the font and colour members are handed straight to their choosers, so a change made
 * there does not wait for OK.
 */
#include "mapui/objectsheet/TextAttributesDlg.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "mapengine/objects/BezierText.h"
#include "mapui/controls/ColorWnd.h"
#include "mapui/controls/PageControls.h"
#include "mapui/objectsheet/ObjectFontChoice.h"
#include "platform/ui/gdi/fontmap.h"

// The label 1082 shares the text box's topic, and the zero pair ends the table.
const HelpPair CTextAttributesDlg::kHelp[] = {
    {1081, 1081}, {1082, 1081}, {1, 1}, {2, 2}, {149, 149}, {150, 150}, {0, 0},
};

CTextAttributesDlg::CTextAttributesDlg(QWidget* parent) : CDialog(217, 84, "Text Attributes", parent)
{
    // A negative height asks for a character height of 14 units, without the internal leading.
    m_LogFont.lfHeight = -14;
    m_LogFont.lfWeight = FW_NORMAL;
    plat::SetFaceName(m_LogFont, "Arial");
    ShowCaptionHelpButton(this);
}

void CTextAttributesDlg::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    t.Add(IDOK, 160, 7, 50, 14, new QPushButton(QStringLiteral("OK")));
    t.Add(IDCANCEL, 160, 24, 50, 14, new QPushButton(QStringLiteral("Cancel")));
    QWidget* text = AddTextBox(t, IDC_TEXTATTR_TEXT, 7, 16, 146, 61);
    AddButton(t, IDC_TEXTATTR_FONT, 160, 46, 50, 14, "&Font...", [this] { OnFont(); });
    AddButton(t, IDC_TEXTATTR_COLOR, 160, 63, 50, 14, "&Color...", [this] { OnColor(); });
    AddLabel(t, IDC_TEXTATTR_LABEL, 8, 8, 56, 8, "Displayed Text:", text);
}

void CTextAttributesDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_TEXTATTR_TEXT, m_strText); }

BOOL CTextAttributesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    mapui::FocusWithAllSelected(GetDlgItem(IDC_TEXTATTR_TEXT));
    // FALSE keeps the focus, and the selected text, where the line above put them.
    return FALSE;
}

void CTextAttributesDlg::OnFont() { ChooseObjectFont(this, m_LogFont, m_crText); }

void CTextAttributesDlg::OnColor() { ChooseSwatchColor(m_crText); }
