/*
 * Lets the user edit a curved arrow's look in m_Values, which the sheet fills before the dialog
 * and reads after it. The values take two ways: a colour button is handed the address of its
 * colour and of its swatch, while the width, the factor and the check boxes wait for
 * DoDataExchange. The swatches exist from OnInitDialog on, over placeholders that BuildControls
 * has laid out.
 */
#include "mapui/objectsheet/PPGBezierArrow.h"

#include <QLineEdit>

#include "mapui/controls/PageControls.h"

// The label 1070 answers with the help of the edit it names, 1079. The zero pair ends the table.
const HelpPair CPPGBezierArrow::kHelp[] = {
    {1077, 1077}, {1004, 1004}, {1078, 1078}, {1079, 1079}, {1070, 1079},
    {1049, 1049}, {1050, 1050}, {1051, 1051}, {0, 0},
};

CPPGBezierArrow::CPPGBezierArrow() : CPropertyPage(195, 127, "Arrow")
{
    // The width edit reports the text the page fills in, as Windows does:
    // Apply is enabled as soon as the page shows.
    CountChangesWhileShowing();
}

void CPPGBezierArrow::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    AddButton(t, IDC_ARROW_START, 4, 4, 50, 14, "&Start Color...", ColourButton(this, &m_Values.start, &m_wndStart));
    AddButton(t, IDC_ARROW_BORDER, 4, 44, 50, 14, "&Border Color...",
              ColourButton(this, &m_Values.border, &m_wndBorder));
    QLineEdit* width = AddEdit(t, IDC_ARROW_WIDTH, 56, 60, 40, 14);
    QObject::connect(width, &QLineEdit::textChanged, this, [this] { SetModified(TRUE); });
    // The edit is made first because the label takes it as the control it names.
    AddLabel(t, IDC_ARROW_WIDTH_LABEL, 4, 64, 48, 8, "Border &Width:", width);
    AddButton(t, IDC_ARROW_STOP, 4, 20, 50, 14, "Sto&p Color...", ColourButton(this, &m_Values.stop, &m_wndStop));
    AddPlaceholder(t, IDC_ARROW_START_SWATCH, 56, 4, 12, 12);
    AddPlaceholder(t, IDC_ARROW_STOP_SWATCH, 56, 20, 12, 12);
    AddPlaceholder(t, IDC_ARROW_BORDER_SWATCH, 56, 44, 12, 12);
    AddCheck(t, IDC_ARROW_START_TRANSPARENT, 72, 8, 54, 10, "&Transparent");
    AddCheck(t, IDC_ARROW_STOP_TRANSPARENT, 72, 24, 54, 10, "T&ransparent");
    AddCheck(t, IDC_ARROW_GROWS, 4, 80, 56, 10, "Arrow Grows");
    QLineEdit* factor = AddEdit(t, IDC_ARROW_FACTOR, 28, 92, 52, 14);
    AddLabel(t, -1, 4, 96, 23, 8, "Factor:", factor);
}

void CPPGBezierArrow::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_ARROW_WIDTH, m_Values.borderWidth);
    DDX_Check(pDX, IDC_ARROW_START_TRANSPARENT, m_Values.startTransparent);
    DDX_Check(pDX, IDC_ARROW_STOP_TRANSPARENT, m_Values.stopTransparent);
    DDX_Check(pDX, IDC_ARROW_GROWS, m_Values.grows);
    // On saving, the factor is already in m_Values when the range check looks at it, so the check
    // has to come after this line.
    DDX_Text(pDX, IDC_ARROW_FACTOR, m_Values.growFactor);
    // Checked with "Arrow Grows" off too: the object's factor is then 1.
    DDV_MinMaxInt(pDX, m_Values.growFactor, kMinArrowGrowFactor, kMaxArrowGrowFactor);
}

BOOL CPPGBezierArrow::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_wndStart.CreateOver(GetDlgItem(IDC_ARROW_START_SWATCH), m_Values.start);
    m_wndStop.CreateOver(GetDlgItem(IDC_ARROW_STOP_SWATCH), m_Values.stop);
    m_wndBorder.CreateOver(GetDlgItem(IDC_ARROW_BORDER_SWATCH), m_Values.border);
    return TRUE;
}
