/*
 * Builds two independent columns of radio buttons and exchanges each column's choice as one index.
 */
#include "mapui/objectsheet/PPGSiteTypePriority.h"

#include <QGroupBox>
#include <QRadioButton>

#include "mapui/controls/PageControls.h"

void CPPGSiteTypePriority::BuildControls(plat::DialogTemplate& t)
{
    t.Add(-1, 7, 7, 82, 44, new QGroupBox("Type:"));
    t.Add(-1, 106, 7, 82, 64, new QGroupBox("Size:"));
    // Each NewGroup starts a new run of radios; without the second one, choosing a size would
    // clear the capital type.
    t.NewGroup();
    const struct {
        int id;
        int y;
        const char* text;
    } capitals[] = {{1065, 17, "Not a Capital"}, {1064, 27, "Pro&vincial Capital"}, {1063, 37, "Countr&y Capital"}};
    for (const auto& c : capitals)
        mapui::AddRadio(t, c.id, 13, c.y, 70, 10, c.text);
    t.NewGroup();
    const struct {
        int id;
        int y;
        const char* text;
    } sizes[] = {{1058, 17, "Metropolis (&1)"},
                 {1059, 27, "City (&2)"},
                 {1060, 37, "Town (&3)"},
                 {1061, 47, "Villiage / Other (&4)"},
                 {1082, 57, "&Mountain"}};
    for (const auto& s : sizes)
        mapui::AddRadio(t, s.id, 112, s.y, 72, 10, s.text);
}

void CPPGSiteTypePriority::DoDataExchange(CDataExchange* pDX)
{
    // The index follows the order in which the radios were added, not their ids: 1065 gives 0 and
    // 1063 gives 2.
    DDX_Radio(pDX, IDC_SITE_CAPITAL_FIRST, m_nCapital);
    DDX_Radio(pDX, IDC_SITE_SIZE_FIRST, m_nSize);
}
