/*
 * Edits the look of a region's line. OnInitDialog puts style and width into the combo box and the
 * up-down control, and the saving half of DoDataExchange fetches them from there, so the width
 * text read just before gives way to the control's position.
 */
#include "mapui/objectsheet/PPGRgnObjLine.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "mapui/controls/ColorWnd.h"
#include "mapui/controls/LineStyleCombo.h"
#include "mapui/controls/PageControls.h"
#include "platform/ui/dialogs/updown.h"

void CPPGRgnObjLine::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    m_pStyles = t.Add(IDC_LINE_STYLE, 28, 4, 108, 14, new CLineStyleCombo);
    AddLabel(t, -1, 4, 8, 20, 8, "Style:", m_pStyles);
    QLineEdit* width = AddEdit(t, IDC_LINE_WIDTH, 28, 20, 40, 14);
    AddLabel(t, -1, 4, 24, 22, 8, "Width:", width);
    m_pSpin = t.Add(IDC_LINE_SPIN, 68, 20, 11, 14, new CUpDownCtl);
    m_pSpin->SetBuddy(width);
    AddButton(t, IDC_LINE_COLOR, 84, 20, 50, 14, "Color...", [this] { OnColor(); });
    t.Add(-1, 4, 40, 132, 40, new QGroupBox("Preview"));
    AddPlaceholder(t, IDC_LINE_PREVIEW, 8, 52, 124, 24)->hide();
    AddCheck(t, IDC_LINE_APPLY_ALL, 4, 87, 95, 10, "Apply &to all line segments");
    QObject::connect(width, &QLineEdit::textChanged, this, [this] { SetModified(TRUE); });
    // The change is allowed.
    m_pSpin->onDeltaPos = [](int, int) { return FALSE; };
}

BOOL CPPGRgnObjLine::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_pStyles->FillStyles();
    // A style number the list does not have, negative or past its end, shows as no selection.
    m_pStyles->setCurrentIndex(m_Values.lineStyle >= 0 && m_Values.lineStyle < m_pStyles->count() ? m_Values.lineStyle : -1);
    // The range comes first, since the position is held to the range in force.
    m_pSpin->SetRange(kMinRegionLineWidth, kMaxRegionLineWidth);
    m_pSpin->SetPos(m_Values.width & 0xFFFF);
    m_crPreview = m_Values.colour;
    return TRUE;
}

void CPPGRgnObjLine::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_LINE_WIDTH, m_Values.width);
    DDX_Check(pDX, IDC_LINE_APPLY_ALL, m_Values.applyToAll);
    // Loading must skip this: that exchange runs inside the base OnInitDialog, before the styles
    // are filled and the position is set, and would overwrite the object's values.
    if (pDX->m_bSaveAndValidate) {
        m_Values.lineStyle = m_pStyles->currentIndex();
        m_Values.width = m_pSpin->GetPos() & 0xFFFF;
    }
}

void CPPGRgnObjLine::OnColor()
{
    // The page shows no swatch of the segment colour.
    if (ChooseSwatchColor(m_Values.colour)) {
        m_crPreview = m_Values.colour;
        SetModified(TRUE);
    }
}
