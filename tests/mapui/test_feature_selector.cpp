// The "Map Features" sheet through the dialog runner: its pages set up from
// the engine, OK that keeps or changes the engine's codes and periods, the
// place pages' boxes and search, the time page's groups, and the engine's
// command that opens it.
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "mapengine/engine/FeatureSelectorSheet.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapui/MapUiFactory.h"
#include "mapui/features/FeatureSelector.h"
#include "platform/base/codepage.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"
#include "tests/mapengine/FeatureRig.h"

using namespace featurerig;

namespace {

// A set drops order and duplicates, so comparisons made through this helper are about which codes
// are shown, not how they are stored.
std::set<int> CodesOf(const CFeatureCodeSet& set) { return std::set<int>(set.m_Codes.begin(), set.m_Codes.end()); }

// Every code some page offers.
std::set<int> OfferedAnywhere()
{
    // This sheet is filled by calling InitPages directly, without the dialog runner and without an
    // engine. Reading m_OfferedCodes therefore gives what the pages can offer, independent of any
    // engine's settings.
    CFeatureSelector sheet("Map Features", nullptr);
    sheet.InitPages();
    std::set<int> out;
    // Only the place pages carry offered codes. The time page works on the period mask instead, so
    // it is left out here.
    for (const CPPGPlaceSelector* page : {&sheet.m_PopulatedPlacesPage, &sheet.m_OtherPointsPage,
                                          &sheet.m_BordersPage, &sheet.m_ElevationsPage, &sheet.m_WaterPage})
        for (uint16_t code : page->m_OfferedCodes.m_Codes)
            out.insert(code);
    return out;
}

// Member order matters. The sink exists before scopedSink installs it, onSheet before the runner
// whose lambda calls it, and mapUi before mapUiInstalled points at it. Destruction runs in
// reverse, so each installed object is taken out before what it refers to goes away.
struct SelectorRig : FeatureRig {
    std::shared_ptr<plat::RecordingSink> sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scopedSink{sink};
    // Stands in for the user: it works on the open sheet and returns the button pressed. With no
    // step set, or a dialog of another type, the runner answers IDCANCEL.
    std::function<int(CFeatureSelector&)> onSheet;
    plat::ScopedModalRunner runner{[this](QDialog& d) {
        auto* sheet = dynamic_cast<CFeatureSelector*>(&d);
        EXPECT_NE(sheet, nullptr) << d.windowTitle().toStdString();
        return sheet && onSheet ? onSheet(*sheet) : IDCANCEL;
    }};

    CMapUiFactory mapUi;
    CScopedMapUiFactory mapUiInstalled{&mapUi};

    // Runs the sheet as the engine's command does.
    void Run(std::function<int(CFeatureSelector&)> step)
    {
        // The step is stored before the command starts because the runner calls it while
        // ShowFeatureSelector is still running. Steps may thus capture a test's locals by
        // reference. They use EXPECT_ and not ASSERT_, since a fatal assertion returns without a
        // value and would not compile in a lambda that returns int.
        onSheet = std::move(step);
        ShowFeatureSelector(engine);
    }
};

// Looks a check box up by control id. A missing or differently typed control is recorded as a
// failure with its id, and null is returned.
QCheckBox* Box(CPropertyPage& page, int id)
{
    auto* box = page.GetDlgItemAs<QCheckBox>(id);
    EXPECT_NE(box, nullptr) << id;
    return box;
}

// Finds an entry by the code kept in its Qt::UserRole data, not by row or label. Rows don't match
// the offered list one to one, because codes without a name get no entry.
QListWidgetItem* CodeItem(CPPGPlaceSelector& page, int code)
{
    for (int i = 0; i < page.m_CodeList->count(); ++i)
        if (page.m_CodeList->item(i)->data(Qt::UserRole).toInt() == code)
            return page.m_CodeList->item(i);
    ADD_FAILURE() << "no entry for code " << code;
    return nullptr;
}

// Goes from row to record index first, since sorting and filtering make a row's number differ from
// its record's. Returns false when the record can't be read.
bool RecordOfRow(const CFeatureListCtrl* list, int row, FeatureRecord& out)
{
    return list->GetMapEngine()->Document().m_FeatureRecords.GetRecord(list->RecordIndexOf(row), out) != FALSE;
}

void ShowEveryPage(CFeatureSelector& sheet)
{
    // A page change can be refused by the page being left, so each activation is checked and not
    // just requested.
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        EXPECT_TRUE(sheet.SetActivePage(i));
}

}  // namespace

TEST(FeatureSelector, SevenPagesInTheirOrderOfferingTheirCodes)
{
    SelectorRig rig;
    rig.Run([](CFeatureSelector& sheet) {
        EXPECT_EQ(sheet.windowTitle().toStdString(), "Map Features");
        std::vector<std::string> tabs;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            tabs.push_back(sheet.GetPage(i)->GetCaption());
        EXPECT_EQ(tabs, (std::vector<std::string>{"Populated Places", "Other Points", "Borders", "Elevations", "Water",
                                                  "Time Periods", "Colors"}));
        // The whole vector is compared, so the order of the offered codes is fixed along with
        // their membership.
        EXPECT_EQ(sheet.m_OtherPointsPage.m_OfferedCodes.m_Codes, (std::vector<uint16_t>{519, 254, 393, 231, 506}));
        const auto& elevations = sheet.m_ElevationsPage.m_OfferedCodes;
        // 506 and 519 are offered by Other Points, so they must not turn up under Elevations as
        // well.
        EXPECT_FALSE(elevations.Contains(506));
        EXPECT_FALSE(elevations.Contains(519));
        EXPECT_TRUE(elevations.Contains(463));
        EXPECT_EQ(sheet.m_PopulatedPlacesPage.m_OfferedCodes.GetCount(), 16);
        // The check list names only the codes the string table names, in
        // the offered order, checked as the engine shows them.
        CPPGPlaceSelector& places = sheet.m_PopulatedPlacesPage;
        // Nine entries for the sixteen codes offered: the other seven have no name and are left
        // out of the list, though they still count as offered.
        EXPECT_EQ(places.m_CodeList->count(), 9);
        EXPECT_EQ(places.m_CodeList->item(0)->text().toStdString(), "Capital metropolitan area");
        EXPECT_EQ(places.m_CodeList->item(8)->text().toStdString(), "Populated place");
        for (int i = 0; i < places.m_CodeList->count(); ++i)
            EXPECT_EQ(places.m_CodeList->item(i)->checkState(), Qt::Checked);
        // Categories 32 and the like have no named codes; Other Points are
        // the Attach codes 519, 254, 393 shown and 231, 506 not.
        sheet.SetActivePage(&sheet.m_OtherPointsPage);
        EXPECT_EQ(CodeItem(sheet.m_OtherPointsPage, 519)->checkState(), Qt::Checked);
        EXPECT_EQ(CodeItem(sheet.m_OtherPointsPage, 231)->checkState(), Qt::Unchecked);
        return IDCANCEL;
    });
}

TEST(FeatureSelector, OpeningAndOkLeaveTheCodesAndTheMaskAsTheyWere)
{
    // The masks cover the cases a group box could distort: one Old Testament period (0x10), all
    // ten (0x555550), the full Old Testament group (0x15550), Modern alone (0x400000), both New
    // Testament periods with one older (0x140010), half of the New Testament group (0x40000),
    // none, and Modern with bit 5, which belongs to none of the ten periods. If a partly filled
    // group were written back as a full one, 0x10 would return as 0x15550.
    const std::vector<DWORD> masks = {0x10, 0x555550, 0x15550, 0x400000, 0x140010, 0x40000, 0, 0x400020};
    // Without the visit only the opening page is activated before OK; with it every page is. Both
    // ways must give the same result, so OK can't depend on which tabs the user looked at.
    for (bool visit : {false, true}) {
        for (DWORD mask : masks) {
            SelectorRig rig;
            // Set before the sheet runs, because the pages take their state from the engine when
            // it opens.
            rig.engine.m_dwPeriodMask = mask;
            const std::set<int> before = CodesOf(rig.engine.m_FeatureCodes);
            rig.Run([visit](CFeatureSelector& sheet) {
                if (visit)
                    ShowEveryPage(sheet);
                return IDOK;
            });
            EXPECT_EQ(rig.engine.m_dwPeriodMask, mask) << std::hex << mask << " visit " << visit;
            // This holds because each code the rig starts with is offered by some page. Codes
            // outside the pages are dropped on OK, as the next test shows.
            EXPECT_EQ(CodesOf(rig.engine.m_FeatureCodes), before) << std::hex << mask << " visit " << visit;
        }
    }
}

TEST(FeatureSelector, ACodeNoPageOffersIsNoLongerShownAfterOk)
{
    SelectorRig rig;
    rig.engine.m_FeatureCodes.Add(160);  // Coastline: no page offers areas
    rig.engine.m_FeatureCodes.Add(300);
    const std::set<int> offered = OfferedAnywhere();
    // Guards the premise: if a page came to offer 160, its absence after OK would no longer be the
    // right expectation.
    ASSERT_EQ(offered.count(160), 0u);
    rig.Run([](CFeatureSelector&) { return IDOK; });
    const std::set<int> after = CodesOf(rig.engine.m_FeatureCodes);
    EXPECT_EQ(after.count(160), 0u);
    EXPECT_EQ(after.count(300), 0u);
    // City is offered and was shown, so OK drops only the codes outside the pages and doesn't
    // empty the set.
    EXPECT_EQ(after.count(205), 1u);
}

TEST(FeatureSelector, CancelChangesNothing)
{
    SelectorRig rig;
    rig.engine.m_dwPeriodMask = 0x10;
    // The stored vector is copied, not a set, so even a reordering of the codes would be noticed.
    const std::vector<uint16_t> before = rig.engine.m_FeatureCodes.m_Codes;
    // Cleared first so that the flag, if found set afterwards, can only come from running the
    // sheet.
    rig.layer->m_dwFlags &= ~SLF_REBUILD;
    rig.Run([](CFeatureSelector& sheet) {
        // Populated Places is the page the sheet opens on, so its controls are used directly; the
        // time page is activated before its boxes are touched.
        CodeItem(sheet.m_PopulatedPlacesPage, 202)->setCheckState(Qt::Unchecked);
        Box(sheet.m_PopulatedPlacesPage, IDC_PLACE_MODERN)->click();
        sheet.SetActivePage(&sheet.m_TimePage);
        Box(sheet.m_TimePage, kPeriodBoxIds[9])->click();
        return IDCANCEL;
    });
    EXPECT_EQ(rig.engine.m_dwPeriodMask, 0x10u);
    EXPECT_EQ(rig.engine.m_FeatureCodes.m_Codes, before);
    EXPECT_FALSE(rig.layer->m_dwFlags & SLF_REBUILD);
}

TEST(FeatureSelector, ACodeAndAPeriodChosenReachTheSiteLayer)
{
    SelectorRig rig;
    rig.Layout();
    // Both sites must be laid out beforehand, or their absence at the end would prove nothing.
    ASSERT_NE(rig.TransientFor(kJerusalem), nullptr);
    ASSERT_NE(rig.TransientFor(kTelAviv), nullptr);
    rig.layer->m_dwFlags &= ~SLF_REBUILD;
    rig.Run([](CFeatureSelector& sheet) {
        // Capital cities off; Modern off on the time page.
        CodeItem(sheet.m_PopulatedPlacesPage, 202)->setCheckState(Qt::Unchecked);
        sheet.SetActivePage(&sheet.m_TimePage);
        Box(sheet.m_TimePage, kPeriodBoxIds[9])->click();
        return IDOK;
    });
    EXPECT_FALSE(rig.engine.m_FeatureCodes.Contains(202));
    // All ten periods less Modern: 0x555550 without 0x400000 is 0x155550.
    EXPECT_EQ(rig.engine.m_dwPeriodMask, 0x155550u);
    // The engine refreshed: the layer lays out again at its next draw.
    EXPECT_TRUE(rig.layer->m_dwFlags & SLF_REBUILD);
    rig.Layout();
    // Each change removes one site. Jerusalem has other periods besides Modern, so it goes because
    // its code 202 is off; Tel Aviv has Modern only, so it goes because of the period.
    EXPECT_EQ(rig.TransientFor(kJerusalem), nullptr);
    EXPECT_EQ(rig.TransientFor(kTelAviv), nullptr);
    // Other sites are still laid out, so the two are missing through the filter and not because
    // the layout came out empty.
    EXPECT_FALSE(rig.Transients().empty());
}

TEST(FeatureSelector, APlacePagePreviewsWhatItsCodesAndBoxesLetThrough)
{
    SelectorRig rig;
    rig.Run([&](CFeatureSelector& sheet) {
        CPPGPlaceSelector& page = sheet.m_PopulatedPlacesPage;
        // Reads the rows as record indices each time it is called, because the list's contents
        // change with every box.
        auto rows = [&] {
            std::vector<uint32_t> out;
            for (int r = 0; r < page.m_FeatureList->topLevelItemCount(); ++r)
                out.push_back(page.m_FeatureList->RecordIndexOf(r));
            return out;
        };
        const std::vector<FeatureRecord> records = AllRecords();
        std::vector<uint32_t> expected;
        // The expected list is worked out straight from the records: category 8 with at least one
        // known period. A record without a period is not listed even when all the boxes are
        // checked. The comparison also fixes the initial order, which is that of the records.
        for (uint32_t i = 0; i < records.size(); ++i)
            if (records[i].nCategory == 8 && (records[i].dwPeriodMask & kAllPeriodsMask))
                expected.push_back(i);
        EXPECT_EQ(rows(), expected);
        // The columns share the list's width: 20, 20, the name, 40.
        EXPECT_EQ(page.m_FeatureList->GetColumnWidth(0), 20);
        EXPECT_EQ(page.m_FeatureList->GetColumnWidth(3), 40);

        // Counts and doesn't just search, so a record listed twice after a refill would fail as
        // well.
        auto listed = [&](uint32_t record) {
            const std::vector<uint32_t> now = rows();
            return std::count(now.begin(), now.end(), record);
        };
        // Changing the check state is enough to update both the page's selected codes and its
        // preview; neither waits for OK.
        CodeItem(page, 202)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(listed(kJerusalem), 0);
        EXPECT_FALSE(page.m_SelectedCodes.Contains(202));
        CodeItem(page, 202)->setCheckState(Qt::Checked);
        EXPECT_EQ(listed(kJerusalem), 1);

        // Modern off: only what has another period too stays.
        Box(page, IDC_PLACE_MODERN)->click();
        // The page's own filter changes at once: 0x555550 loses 0x400000. The engine's mask is not
        // involved until OK.
        EXPECT_EQ(page.m_Filter.m_dwPeriodMask, 0x155550u);
        EXPECT_EQ(listed(kTelAviv), 0);
        EXPECT_EQ(listed(kJerusalem), 1);
        return IDCANCEL;
    });
}

TEST(FeatureSelector, OtStartsIndeterminateForSomePeriodsThenChecksAndClears)
{
    SelectorRig rig;
    // One of the seven Old Testament periods plus Modern, so the three boxes start in three
    // different states: partial, clear and checked.
    rig.engine.m_dwPeriodMask = 0x10 | 0x400000;
    rig.Run([](CFeatureSelector& sheet) {
        CPPGPlaceSelector& page = sheet.m_PopulatedPlacesPage;
        QCheckBox* ot = Box(page, IDC_PLACE_OT);
        EXPECT_EQ(ot->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(Box(page, IDC_PLACE_NT)->checkState(), Qt::Unchecked);
        EXPECT_EQ(Box(page, IDC_PLACE_MODERN)->checkState(), Qt::Checked);
        ot->click();
        EXPECT_EQ(ot->checkState(), Qt::Checked);
        // From partial, a click fills the group: 0x15550 for the seven periods together with
        // Modern's 0x400000 gives 0x415550.
        EXPECT_EQ(page.m_Filter.m_dwPeriodMask, 0x415550u);
        ot->click();
        EXPECT_EQ(ot->checkState(), Qt::Unchecked);
        // Clearing the group takes out its seven periods and leaves Modern alone.
        EXPECT_EQ(page.m_Filter.m_dwPeriodMask, 0x400000u);
        ot->click();
        // A plain three-state Qt check box would go from clear to partial here. This one must go
        // straight to checked, as a click can't mean "some periods".
        EXPECT_EQ(ot->checkState(), Qt::Checked);
        return IDCANCEL;
    });
    // Every period: all three boxes checked.
    rig.engine.m_dwPeriodMask = 0x555550;
    rig.Run([](CFeatureSelector& sheet) {
        for (int id : {IDC_PLACE_OT, IDC_PLACE_NT, IDC_PLACE_MODERN})
            EXPECT_EQ(Box(sheet.m_PopulatedPlacesPage, id)->checkState(), Qt::Checked) << id;
        return IDCANCEL;
    });
}

TEST(FeatureSelector, TheTimePageGroupsFollowTheirPeriods)
{
    SelectorRig rig;
    // All seven Old Testament periods and the first of the two New Testament ones, so one group is
    // full and the other half filled.
    rig.engine.m_dwPeriodMask = 0x15550 | 0x40000;
    rig.Run([](CFeatureSelector& sheet) {
        sheet.SetActivePage(&sheet.m_TimePage);
        CPPGTimeSelector& page = sheet.m_TimePage;
        QCheckBox* ot = Box(page, IDC_OT_PERIOD);
        QCheckBox* nt = Box(page, IDC_NT_PERIOD);
        // In Qt isChecked() is also true for a partly checked box, so these two lines say only
        // that the groups are not clear.
        EXPECT_TRUE(ot->isChecked());
        EXPECT_TRUE(nt->isChecked());  // some of its periods
        EXPECT_FALSE(Box(page, kPeriodBoxIds[8])->isChecked());
        // Clearing the seven one by one clears the group with the last.
        for (int i = 0; i < 7; ++i) {
            // Checked before each click: with i at 6 one period is left and the group must still
            // be on.
            EXPECT_TRUE(ot->isChecked()) << i;
            Box(page, kPeriodBoxIds[i])->click();
        }
        EXPECT_FALSE(ot->isChecked());
        ot->click();
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(Box(page, kPeriodBoxIds[i])->isChecked()) << i;
        // Roman checked: both New Testament periods are, the group stays.
        Box(page, kPeriodBoxIds[8])->click();
        EXPECT_TRUE(nt->isChecked());
        // The group is on with both of its periods, so this click clears both.
        nt->click();
        EXPECT_FALSE(Box(page, kPeriodBoxIds[7])->isChecked());
        EXPECT_FALSE(Box(page, kPeriodBoxIds[8])->isChecked());
        // Modern belongs to no group.
        Box(page, kPeriodBoxIds[9])->click();
        // Clicking Modern must not leave the Old Testament group on while its first period is off.
        EXPECT_FALSE(ot->isChecked() && !Box(page, kPeriodBoxIds[0])->isChecked());
        return IDOK;
    });
    // The seven older periods were refilled through their group, both New Testament ones cleared
    // and Modern added: 0x15550 and 0x400000.
    EXPECT_EQ(rig.engine.m_dwPeriodMask, 0x15550u | 0x400000u);
}

TEST(FeatureSelector, SearchScrollsToTheFirstNameAtOrAfterTheText)
{
    SelectorRig rig;
    rig.Run([](CFeatureSelector& sheet) {
        // Shown, so that the list has its size and scrolls.
        sheet.show();
        CPPGPlaceSelector& page = sheet.m_PopulatedPlacesPage;
        CFeatureListCtrl* list = page.m_FeatureList;
        // The search relies on name order: it can stop at the first name not before the text only
        // if the rows are sorted by name.
        list->OnColumnClick(2);  // by name
        const int count = list->topLevelItemCount();
        EXPECT_GT(count, 30);
        // The name of a row far down, typed in lower case.
        const int target = count - 3;
        FeatureRecord record;
        EXPECT_TRUE(RecordOfRow(list, target, record));
        // Cut after conversion to the single-byte code page, where four bytes are four characters.
        // In UTF-8 the cut could split one.
        std::string typed = plat::Utf8ToCp1252(record.strName).substr(0, 4);
        // The cast to unsigned char keeps letters above 127 from becoming negative when char is
        // signed.
        for (char& c : typed)
            c = static_cast<char>(plat::Cp1252ToLower(static_cast<unsigned char>(c)));
        // Both rectangles are in viewport coordinates, so they meet only when at least part of the
        // row is on screen.
        auto visible = [&](int row) {
            return list->viewport()->rect().intersects(list->visualItemRect(list->topLevelItem(row)));
        };
        EXPECT_FALSE(visible(target));
        page.GetDlgItemAs<QLineEdit>(IDC_FEATURE_SEARCH)->setText(QString::fromStdString(typed));
        // The first row at or after the text is the target's or one before it
        // with the same beginning.
        int first = 0;
        // Works out the expected row independently, with a linear scan over lower-cased names. A
        // name compares as not less than its own beginning ("jerusalem" against "jeru"), so the
        // scan stops at the target at the latest.
        while (first < count) {
            FeatureRecord r;
            RecordOfRow(list, first, r);
            std::string name = plat::Utf8ToCp1252(r.strName);
            for (char& c : name)
                c = static_cast<char>(plat::Cp1252ToLower(static_cast<unsigned char>(c)));
            if (name >= typed)
                break;
            ++first;
        }
        EXPECT_LE(first, target);
        EXPECT_TRUE(visible(first));
        // Rules out that the row was in view all along: the list must have moved away from its
        // top.
        EXPECT_GT(list->verticalScrollBar()->value(), 0);
        sheet.hide();
        return IDCANCEL;
    });
}

TEST(FeatureSelector, TheEngineCommandIsGreyWithoutTheSheetOrAnActiveThematicLayer)
{
    // The plain rig is used because SelectorRig installs the factory at once, and the first check
    // needs the state without one.
    FeatureRig rig;
    EXPECT_FALSE(rig.engine.GetCommandState(ID_SHOW_SITE).enabled);
    CMapUiFactory mapUi;
    CScopedMapUiFactory mapUiInstalled(&mapUi);
    // The command belongs to the design view: grey until a thematic layer
    // is active.
    EXPECT_FALSE(rig.engine.GetCommandState(ID_SHOW_SITE).enabled);
    auto theme = std::make_unique<CMapLayer>();
    theme->m_nKind = MAPLAYER_THEMATIC;
    // The layer is set up before it is handed over, since the engine owns it after the move.
    theme->m_bActive = TRUE;
    rig.engine.InsertLayer(rig.engine.GetLayerCount(), std::move(theme));
    EXPECT_TRUE(rig.engine.GetCommandState(ID_SHOW_SITE).enabled);

    int runs = 0;
    plat::ScopedModalRunner runner([&](QDialog& d) {
        ++runs;
        EXPECT_NE(dynamic_cast<CFeatureSelector*>(&d), nullptr);
        return IDCANCEL;
    });
    // The command counts as handled even though the dialog was cancelled.
    EXPECT_TRUE(rig.engine.OnCommand(ID_SHOW_SITE, 0));
    EXPECT_EQ(runs, 1);
}
