/*
 * Shows a vertex's latitude and longitude and hands both texts on as typed, with no check or
 * conversion here.
 */
#include "mapui/objectsheet/PPGRgnObjPoint.h"

#include <QGroupBox>

#include <QLineEdit>

#include "mapui/controls/PageControls.h"

void CPPGRgnObjPoint::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    t.Add(-1, 4, 4, 136, 52, new QGroupBox("Position"));
    // The inner call runs first, so the label receives an edit that exists.
    AddLabel(t, -1, 8, 20, 28, 8, "Latitude:", AddEdit(t, IDC_POINT_LATITUDE, 44, 16, 92, 14));
    AddLabel(t, -1, 8, 36, 34, 8, "Longitude:", AddEdit(t, IDC_POINT_LONGITUDE, 44, 32, 92, 14));
}

void CPPGRgnObjPoint::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_POINT_LATITUDE, m_strLatitude);
    DDX_Text(pDX, IDC_POINT_LONGITUDE, m_strLongitude);
}
