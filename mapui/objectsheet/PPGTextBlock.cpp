/*
 * Edits one TextBlockValues in place. The text and check boxes pass through the data exchange,
 * while the font and colour buttons write to the values as soon as they are used and repaint the
 * matching swatch. The alignment list is split: OnInitDialog selects its row and DoDataExchange
 * only reads it back.
 */
#include "mapui/objectsheet/PPGTextBlock.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "mapui/controls/PageControls.h"
#include "mapui/objectsheet/ObjectFontChoice.h"

// Pairs of control id and help topic. A label shares the topic of the control it names, as 1078
// does with 1071, and the zero pair ends the table.
const HelpPair CPPGTextBlock::kHelp[] = {
    {1071, 1071}, {1078, 1071}, {1006, 1006}, {1008, 1008}, {1009, 1009}, {1007, 1007},
    {1025, 1025}, {1026, 1026}, {1027, 1027}, {1010, 1010}, {1011, 1011}, {1016, 1016},
    {1012, 1012}, {1017, 1017}, {1079, 1017}, {0, 0},
};

CPPGTextBlock::CPPGTextBlock() : CPropertyPage(216, 162, "Attributes") {}

void CPPGTextBlock::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    QLabel* label = AddLabel(t, IDC_TEXTBLOCK_LABEL, 4, 8, 50, 8, "Displayed Text:");
    // The label is added before its text box exists, so the buddy is set afterwards.
    label->setBuddy(AddTextBox(t, IDC_TEXTBLOCK_TEXT, 4, 16, 208, 60));
    AddButton(t, IDC_TEXTBLOCK_FONT, 4, 80, 60, 14, "Font...", [this] { OnFont(); });
    // The button keeps pointers to the colour and its swatch, so both have to be members that live
    // as long as the page.
    AddButton(t, IDC_TEXTBLOCK_TEXT_COLOR, 4, 96, 60, 14, "Text Color...",
              ColourButton(this, &m_Values.text, &m_wndText));
    AddPlaceholder(t, IDC_TEXTBLOCK_TEXT_SWATCH, 68, 97, 12, 12);
    AddButton(t, IDC_TEXTBLOCK_BORDER_COLOR, 4, 112, 60, 14, "Border Color...",
              ColourButton(this, &m_Values.border, &m_wndBorder));
    AddPlaceholder(t, IDC_TEXTBLOCK_BORDER_SWATCH, 68, 112, 12, 12);
    AddButton(t, IDC_TEXTBLOCK_FILL_COLOR, 4, 128, 60, 14, "Fill Color...",
              ColourButton(this, &m_Values.fill, &m_wndFill));
    AddPlaceholder(t, IDC_TEXTBLOCK_FILL_SWATCH, 68, 128, 12, 12);
    AddCheck(t, IDC_TEXTBLOCK_ANCHOR, 100, 80, 43, 10, "Anchor");
    AddCheck(t, IDC_TEXTBLOCK_BORDER, 100, 92, 44, 10, "Border");
    AddCheck(t, IDC_TEXTBLOCK_CENTER, 100, 104, 84, 10, "Center Text Vertically");
    AddCheck(t, IDC_TEXTBLOCK_TRANSPARENT, 100, 116, 60, 10, "Transparent");
    QLabel* align = AddLabel(t, IDC_TEXTBLOCK_ALIGN_LABEL, 100, 132, 50, 8, "Text Alignment:");
    // A drop-down list is as high as its closed box; the template's 40
    // units are the open list's.
    auto* combo = t.Add(IDC_TEXTBLOCK_ALIGNMENT, 100, 140, 68, 12, new QComboBox);
    for (const char* item : {"Left", "Centered", "Right"})
        combo->addItem(QString::fromLatin1(item));
    align->setBuddy(combo);
}

void CPPGTextBlock::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_TEXTBLOCK_ANCHOR, m_Values.anchor);
    DDX_Check(pDX, IDC_TEXTBLOCK_BORDER, m_Values.hasBorder);
    DDX_Check(pDX, IDC_TEXTBLOCK_TRANSPARENT, m_Values.transparent);
    DDX_Text(pDX, IDC_TEXTBLOCK_TEXT, m_Values.displayText);
    DDX_Check(pDX, IDC_TEXTBLOCK_CENTER, m_Values.centerVertically);
    // Only the saving direction is handled, so an UpdateData(FALSE) leaves the list's selection
    // alone.
    if (pDX->m_bSaveAndValidate)
        m_Values.alignment = GetDlgItemAs<QComboBox>(IDC_TEXTBLOCK_ALIGNMENT)->currentIndex();
}

BOOL CPPGTextBlock::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    auto* combo = GetDlgItemAs<QComboBox>(IDC_TEXTBLOCK_ALIGNMENT);
    // A value outside the three rows selects nothing: 3 becomes -1, and -1 is what the next save
    // stores.
    combo->setCurrentIndex(m_Values.alignment >= 0 && m_Values.alignment < combo->count() ? m_Values.alignment : -1);
    // The swatches are laid over placeholder controls, which have to be built before this point.
    m_wndText.CreateOver(GetDlgItem(IDC_TEXTBLOCK_TEXT_SWATCH), m_Values.text);
    m_wndFill.CreateOver(GetDlgItem(IDC_TEXTBLOCK_FILL_SWATCH), m_Values.fill);
    m_wndBorder.CreateOver(GetDlgItem(IDC_TEXTBLOCK_BORDER_SWATCH), m_Values.border);
    mapui::FocusWithAllSelected(GetDlgItem(IDC_TEXTBLOCK_TEXT));
    // FALSE tells the dialog that the focus has already been set, so it does not move it to the
    // first control.
    return FALSE;
}

void CPPGTextBlock::OnFont()
{
    if (!ChooseObjectFont(this, m_Values.font, m_Values.text))
        return;
    // The font chooser is given the text colour as well, so the swatch has to follow it.
    m_wndText.SetColor(m_Values.text);
    SetModified(TRUE);
}
