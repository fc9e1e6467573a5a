/*
 * Lays out five labelled edits from one table and exchanges their texts with the page's string
 * members. Nothing is parsed or checked here, so a latitude or longitude reaches the sheet exactly
 * as typed.
 */
#include "mapui/objectsheet/PPGSiteNamePos.h"

#include <QLineEdit>

#include "mapui/controls/PageControls.h"

void CPPGSiteNamePos::BuildControls(plat::DialogTemplate& t)
{
    using namespace mapui;
    const struct {
        int id;
        int y;
        int cx;
        const char* label;
    } rows[] = {{IDC_SITE_NAME, 11, 137, "Nam&e:"},
                {IDC_SITE_LATITUDE, 26, 80, "La&titude:"},
                {IDC_SITE_LONGITUDE, 42, 80, "&Longitude:"},
                {IDC_SITE_ISRAEL_X, 58, 80, "Israel Grid &X:"},
                {IDC_SITE_ISRAEL_Y, 74, 80, "Israel Grid &Y:"}};
    // AddEdit runs as an argument, so the edit exists before the label that is tied to it.
    for (const auto& row : rows)
        AddLabel(t, -1, 4, row.y + 3, 44, 8, row.label, AddEdit(t, row.id, 51, row.y, row.cx, 14), true);
}

void CPPGSiteNamePos::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_SITE_ISRAEL_X, m_strIsraelX);
    DDX_Text(pDX, IDC_SITE_ISRAEL_Y, m_strIsraelY);
    DDX_Text(pDX, IDC_SITE_LATITUDE, m_strLatitude);
    DDX_Text(pDX, IDC_SITE_LONGITUDE, m_strLongitude);
    DDX_Text(pDX, IDC_SITE_NAME, m_strName);
}
