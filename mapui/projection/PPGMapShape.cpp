/*
 * Lets the user pick no clipping, clipping to typed coordinates or clipping to the map boundary.
 * DoDataExchange carries the choice and the four texts between the controls and the members, while
 * the radio handlers grey or ungrey the edits and mark the page modified. The coordinates stay
 * plain text here; the sheet formats and parses them.
 */
#include "mapui/projection/PPGMapShape.h"

#include <QGroupBox>
#include <QRadioButton>

#include "mapui/controls/PageControls.h"
#include "platform/ui/messagebox.h"

CPPGMapShape::CPPGMapShape() : CPropertyPage(210, 154, "Shape") {}

void CPPGMapShape::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    t.Add(-1, 7, 7, 196, 93, new QGroupBox("Window Boundary"));
    struct Choice {
        int id, y, cx;
        const char* text;
    };
    // The row order gives the mode: rows 0, 1 and 2 match the values of m_nClipMode. The ids do
    // not rise in that order, so they cannot stand in for it.
    const Choice choices[] = {
        {IDC_SHAPE_NO_CLIPPING, 19, 81, "&Default (No Clipping)"},
        {IDC_SHAPE_BOUNDARY, 32, 135, "&Clip Window to Boundary Coordinates"},
        {IDC_SHAPE_MAP_BOUNDARY, 45, 111, "Clip Window to &Map Boundary"},
    };
    for (const Choice& c : choices) {
        QRadioButton* radio = AddRadio(t, c.id, 15, c.y, c.cx, 10, c.text);
        // Qt emits clicked for the user's action and not for setChecked, so loading the mode does
        // not mark the page modified.
        QObject::connect(radio, &QRadioButton::clicked, this, [this, id = c.id] {
            plat::Guarded([this, id] {
                if (id == IDC_SHAPE_BOUNDARY)
                    OnBoundaryCoordinates();
                else
                    OnNoBoundary();
            });
        });
    }
    AddLabelledEdits(t,
                     {{IDC_SHAPE_LEFT, 34, 60, "&Left:", 11, 21},
                      {IDC_SHAPE_RIGHT, 131, 60, "&Right:", 104, 25},
                      {IDC_SHAPE_TOP, 34, 79, "&Top:", 11, 21},
                      {IDC_SHAPE_BOTTOM, 131, 79, "&Bottom:", 104, 25}},
                     65, 14);
}

void CPPGMapShape::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_SHAPE_NO_CLIPPING, m_nClipMode);
    DDX_Text(pDX, IDC_SHAPE_BOTTOM, m_strBottom);
    DDX_Text(pDX, IDC_SHAPE_LEFT, m_strLeft);
    DDX_Text(pDX, IDC_SHAPE_RIGHT, m_strRight);
    DDX_Text(pDX, IDC_SHAPE_TOP, m_strTop);
}

BOOL CPPGMapShape::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Mode 1 alone opens the edits; 0, 2 and -1 leave them grey.
    EnableBoundary(m_nClipMode == 1);
    return TRUE;
}

void CPPGMapShape::OnNoBoundary()
{
    EnableBoundary(false);
    SetModified(TRUE);
}

void CPPGMapShape::OnBoundaryCoordinates()
{
    EnableBoundary(true);
    SetModified(TRUE);
}

void CPPGMapShape::EnableBoundary(bool enabled)
{
    for (int id : {IDC_SHAPE_LEFT, IDC_SHAPE_TOP, IDC_SHAPE_RIGHT, IDC_SHAPE_BOTTOM})
        GetDlgItem(id)->setEnabled(enabled);
}
