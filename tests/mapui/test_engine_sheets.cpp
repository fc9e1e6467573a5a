// The map engine's own sheets through the dialog runner: the projection
// sheet (the list of named projections over PROJ 9, the viewport and the
// window shape, typed strings through the driver's checks) and the
// graticule and scale sheet of the graticule layer, each opened by its
// engine command and read back into the engine.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "mapengine/ProjectionLib.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/layers/MapScaleLayer.h"
#include "mapengine/projection/ProjDriver.h"
#include "mapui/MapUiFactory.h"
#include "mapui/graticule/GridScalePropertySheet.h"
#include "mapui/projection/ProjectionPropertySheet.h"
#include "mapui/projection/ProjectionTable.h"
#include "platform/base/codepage.h"
#include "platform/base/winmath.h"
#include "platform/ui/dialogs/colordialog.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"
#include "tests/mapui/ProjectionReference.h"
#include "tests/support/ScopedXdgDirs.h"
#include "timecore/GeoUtil.h"

namespace {

// An engine with the menus of the map-editing design: its window, the
// default graticule layer, scales shown and the Gall projection of a reset;
// both sheets registered, a recording message box, and a runner that hands
// each dialog to the step written for it (a missing step cancels).
struct EngineSheetRig {
    testsupport::ScopedXdgDirs dirs;
    std::shared_ptr<plat::RecordingSink> sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scopedSink{sink};
    CMapUiFactory mapUi;
    CScopedMapUiFactory mapUiInstalled{&mapUi};
    CWnd owner;
    CMapEngine engine;
    CMapEngineWnd* wnd = nullptr;
    std::function<int(CProjectionInitProperties&)> onProjection;
    std::function<int(CGridScaleProperties&)> onGrid;
    std::function<int(CColorDialog&)> onColour;
    int sheets = 0;
    plat::ScopedModalRunner runner{[this](QDialog& d) {
        if (auto* p = dynamic_cast<CProjectionInitProperties*>(&d)) {
            ++sheets;
            return onProjection ? onProjection(*p) : IDCANCEL;
        }
        if (auto* g = dynamic_cast<CGridScaleProperties*>(&d)) {
            ++sheets;
            return onGrid ? onGrid(*g) : IDCANCEL;
        }
        if (auto* c = dynamic_cast<CColorDialog*>(&d))
            return onColour ? onColour(*c) : IDCANCEL;
        ADD_FAILURE() << "unexpected dialog";
        return IDCANCEL;
    }};

    EngineSheetRig()
    {
        owner.resize(500, 320);
        engine.SetOwner(&owner);
        engine.m_dwFlags |= MEF_NODEFER;
        EXPECT_TRUE(engine.Create(RECT{0, 0, 500, 320}, &owner, 5000, 0x4, WS_CHILD | WS_VISIBLE));
        wnd = static_cast<CMapEngineWnd*>(engine.GetWindow());
        engine.OnTimerWindow(kMapEngineTimerId);
    }
    CMapScaleLayer* Grid() const { return dynamic_cast<CMapScaleLayer*>(engine.FindLayer(MAPLAYER_SCALE)); }
    void Command(UINT id) { EXPECT_TRUE(engine.OnCommand(id, 0)); }
};

template <class W>
W* Control(CPropertyPage& page, int id)
{
    W* w = page.GetDlgItemAs<W>(id);
    EXPECT_NE(w, nullptr) << id;
    return w;
}

void Type(CPropertyPage& page, int id, const std::string& text)
{
    if (QLineEdit* edit = Control<QLineEdit>(page, id))
        edit->setText(QString::fromStdString(text));
}

std::string Text(CPropertyPage& page, int id)
{
    QLineEdit* edit = Control<QLineEdit>(page, id);
    return edit ? edit->text().toStdString() : std::string();
}

void Choose(CProjectionInitProperties& sheet, const char* name)
{
    auto* list = Control<QListWidget>(sheet.m_ProjectionPage, IDC_PROJECTION_LIST);
    const QList<QListWidgetItem*> found = list->findItems(QString::fromUtf8(name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    list->setCurrentItem(found.front());
}

// Limits that every cylindrical projection of the list can show.
void KeepOffThePoles(CProjectionInitProperties& sheet)
{
    sheet.SetActivePage(&sheet.m_ViewportPage);
    Type(sheet.m_ViewportPage, IDC_VIEWPORT_TOP, "80\xC2\xB0N");
    Type(sheet.m_ViewportPage, IDC_VIEWPORT_BOTTOM, "80\xC2\xB0S");
}

}  // namespace

TEST(ProjectionTable, ListsEveryNamedProjectionAlphabetically)
{
    EngineSheetRig r;
    std::vector<std::string> shown;
    r.onProjection = [&](CProjectionInitProperties& sheet) {
        auto* list = Control<QListWidget>(sheet.m_ProjectionPage, IDC_PROJECTION_LIST);
        for (int i = 0; i < list->count(); ++i)
            shown.push_back(list->item(i)->text().toStdString());
        EXPECT_TRUE(list->selectedItems().isEmpty());
        // The edit shows the engine's string.
        EXPECT_EQ(Text(sheet.m_ProjectionPage, IDC_PROJECTION_INIT_STRING), "+proj=gall +lon_0=0");
        Choose(sheet, "Mercator");
        EXPECT_EQ(Text(sheet.m_ProjectionPage, IDC_PROJECTION_INIT_STRING), "+proj=merc +lon_0=0");
        EXPECT_EQ(sheet.GetInitString(), "+proj=merc +lon_0=0");
        return IDCANCEL;
    };
    r.Command(ID_PROJECTION_PROPERTIES);
    ASSERT_EQ(shown.size(), 120u);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LE(plat::Cp1252CompareNoCase(shown[i - 1], shown[i]), 0) << shown[i];
    EXPECT_EQ(shown.front(), "Airy");
    EXPECT_EQ(shown.back(), "Winkel Tripel");
    EXPECT_EQ(r.engine.m_strProjection, "+proj=gall +lon_0=0");
}

// Each entry sets up under PROJ 9, the driver adding the defaults the
// library no longer has, and projects 10 E 20 N where the proj command does.
TEST(ProjectionTable, EveryEntrySetsUpAndProjectsAKnownPoint)
{
    testsupport::ScopedXdgDirs dirs;
    EXPECT_STREQ(kProjectionTable[0].initString, "");
    ASSERT_EQ(std::size(kProjectionReference), static_cast<size_t>(kProjectionTableSize - 1));
    CProjectionLib lib;
    lib.SetKey(77);
    for (const ProjectionReference& ref : kProjectionReference) {
        const ProjectionTableEntry& entry = kProjectionTable[ref.entry];
        const double in[2] = {10, 20};
        double out[2] = {0, 0};
        ASSERT_TRUE(lib.Run(entry.initString, in, out, 1)) << entry.name << ": " << ProjDriverLastError();
        const double tolerance = 1e-6 * std::max(1.0, std::fabs(ref.x) + std::fabs(ref.y)) + 1e-5;
        EXPECT_NEAR(out[0], ref.x, tolerance) << entry.name;
        EXPECT_NEAR(out[1], ref.y, tolerance) << entry.name;
        EXPECT_EQ(CProjectionLib::ProblemWith(entry.initString, nullptr), "") << entry.name;
    }
}

TEST(ProjectionSheet, OkTakesTheChosenProjectionAndItsLimits)
{
    EngineSheetRig r;
    // The limits come back as given, not padded to the window's shape.
    r.engine.m_dwFlags &= ~static_cast<DWORD>(MEF_KEEPASPECT);
    int x = 0, y60Before = 0, y60After = 0;
    r.engine.GeoToClient(0, 60, &x, &y60Before);
    r.onProjection = [](CProjectionInitProperties& sheet) {
        // Typing and then choosing: the list entry replaces the typed text.
        Type(sheet.m_ProjectionPage, IDC_PROJECTION_INIT_STRING, "+proj=robin");
        EXPECT_EQ(sheet.GetInitString(), "+proj=robin");
        EXPECT_TRUE(sheet.m_ProjectionPage.IsModified());
        Choose(sheet, "Mercator");
        KeepOffThePoles(sheet);
        return IDOK;
    };
    r.Command(ID_PROJECTION_PROPERTIES);
    EXPECT_TRUE(r.sink->boxes.empty());
    EXPECT_EQ(r.engine.m_strProjection, "+proj=merc +lon_0=0");
    EXPECT_TRUE(r.engine.m_dwFlags & MEF_PROJECTED);
    EXPECT_TRUE(r.engine.m_dwFlags & MEF_AUTOPROJSCALE);
    EXPECT_DOUBLE_EQ(r.engine.m_Extent.y1, 80);
    EXPECT_DOUBLE_EQ(r.engine.m_Extent.y2, -80);
    // The map follows: Mercator puts 60 N elsewhere than Gall did.
    r.engine.GeoToClient(0, 60, &x, &y60After);
    EXPECT_NE(y60After, y60Before);
    const double in[2] = {10, 20};
    double out[2];
    ASSERT_TRUE(r.engine.m_Projection.Run(r.engine.m_strProjection.c_str(), in, out, 1));
    EXPECT_NEAR(out[0], kProjectionReference[57].x, 1e-5);  // entry 58, Mercator
    EXPECT_EQ(kProjectionReference[57].entry, 58);
}

TEST(ProjectionSheet, LatitudeAndLongitudeSwitchesTheProjectionOffButKeepsItsString)
{
    EngineSheetRig r;
    r.onProjection = [](CProjectionInitProperties& sheet) {
        Choose(sheet, "Latitude and Longitude");
        EXPECT_EQ(Text(sheet.m_ProjectionPage, IDC_PROJECTION_INIT_STRING), "");
        return IDOK;
    };
    r.Command(ID_PROJECTION_PROPERTIES);
    EXPECT_FALSE(r.engine.m_dwFlags & MEF_PROJECTED);
    EXPECT_EQ(r.engine.m_strProjection, "+proj=gall +lon_0=0");
    // The linear transform: the equator lies 90 degrees of latitude below
    // the top of the map.
    int x = 0, y = 0;
    r.engine.GeoToClient(0, 0, &x, &y);
    EXPECT_EQ(y, r.engine.m_rcDraw.top + TruncToInt((0 - r.engine.m_Extent.y1) * r.engine.m_dScaleY));
}

// A typed string goes through the driver's checks at OK: an option, a
// projection the library does not know, or one that cannot show the limits
// is refused with its reason; the sheet stays open (a runner's OK becomes
// Cancel) and the engine keeps what it had.
TEST(ProjectionSheet, TypedStringsTheDriverRefusesKeepTheSheetOpen)
{
    struct Case {
        const char* typed;
        bool offThePoles;
        const char* reason;
    } cases[] = {
        {"-V +proj=merc", true, "\"-V\" is not one"},
        {"+proj=merc -S", true, "\"-S\" is not one"},
        {"+proj=nosuchprojection", true, "cannot be set up"},
        {"+proj=ortho +lon_0=0", false, "cannot show the whole of the coordinate limits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EngineSheetRig r;
        const CGeoRect before = r.engine.m_Extent;
        bool focusedOnString = false;
        r.onProjection = [&](CProjectionInitProperties& sheet) {
            Type(sheet.m_ProjectionPage, IDC_PROJECTION_INIT_STRING, c.typed);
            if (c.offThePoles)
                KeepOffThePoles(sheet);
            sheet.OnOK();
            // Refused: back on the Projection page with the string selected.
            EXPECT_EQ(sheet.GetActivePage(), &sheet.m_ProjectionPage);
            focusedOnString = Control<QLineEdit>(sheet.m_ProjectionPage, IDC_PROJECTION_INIT_STRING)->hasSelectedText();
            return IDOK;
        };
        r.Command(ID_PROJECTION_PROPERTIES);
        EXPECT_TRUE(focusedOnString);
        ASSERT_EQ(r.sink->boxes.size(), 2u);  // once from the step above, once from the runner's OK
        EXPECT_NE(r.sink->boxes[0].text.find(c.reason), std::string::npos) << r.sink->boxes[0].text;
        EXPECT_EQ(r.sink->boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
        EXPECT_EQ(r.engine.m_strProjection, "+proj=gall +lon_0=0");
        EXPECT_TRUE(r.engine.m_dwFlags & MEF_PROJECTED);
        EXPECT_DOUBLE_EQ(r.engine.m_Extent.y1, before.y1);
        // The engine still projects: the check left the driver open.
        const double in[2] = {10, 20};
        double out[2];
        EXPECT_TRUE(r.engine.m_Projection.Run(r.engine.m_strProjection.c_str(), in, out, 1));
    }
}

// Limits the orthographic globe shows whole, 130 W to 10 E and 80 N to
// 30 S about 20 N 60 W, which a window keeping the aspect widens past the
// horizon: typed with the string or applied before it, they are refused
// at OK and the engine keeps the projection it had, where the widened box
// failed in the engine and the map fell back to plain degrees. A view that
// stretches its limits takes them.
TEST(ProjectionSheet, OrthographicLimitsAreCheckedAsTheWindowWidensThem)
{
    const char* ortho = "+proj=ortho +lat_0=20 +lon_0=-60";
    auto limits = [](CProjectionInitProperties& sheet) {
        sheet.SetActivePage(&sheet.m_ViewportPage);
        Type(sheet.m_ViewportPage, IDC_VIEWPORT_LEFT, "130\xC2\xB0W");
        Type(sheet.m_ViewportPage, IDC_VIEWPORT_RIGHT, "10\xC2\xB0" "E");
        Type(sheet.m_ViewportPage, IDC_VIEWPORT_TOP, "80\xC2\xB0N");
        Type(sheet.m_ViewportPage, IDC_VIEWPORT_BOTTOM, "30\xC2\xB0S");
    };
    const CGeoRect typed(-130, 80, 10, -30);
    ASSERT_EQ(CProjectionLib::ProblemWith(ortho, &typed), "");
    struct Case {
        const char* name;
        bool keepAspect;
        bool limitsFirst;
        bool taken;
    } cases[] = {
        {"together, keeping the aspect", true, false, false},
        {"limits first, keeping the aspect", true, true, false},
        {"together, stretched", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSheetRig r;
        if (!c.keepAspect)
            r.engine.m_dwFlags &= ~static_cast<DWORD>(MEF_KEEPASPECT);
        if (c.limitsFirst) {
            r.onProjection = [&](CProjectionInitProperties& sheet) {
                limits(sheet);
                return IDOK;
            };
            r.Command(ID_PROJECTION_PROPERTIES);
            ASSERT_TRUE(r.sink->boxes.empty());
        }
        const CGeoRect before = r.engine.m_Extent;
        r.onProjection = [&](CProjectionInitProperties& sheet) {
            if (!c.limitsFirst)
                limits(sheet);
            sheet.SetActivePage(&sheet.m_ProjectionPage);
            Type(sheet.m_ProjectionPage, IDC_PROJECTION_INIT_STRING, ortho);
            sheet.OnOK();
            return IDOK;
        };
        r.Command(ID_PROJECTION_PROPERTIES);
        EXPECT_TRUE(r.engine.m_dwFlags & MEF_PROJECTED);
        if (c.taken) {
            EXPECT_TRUE(r.sink->boxes.empty());
            EXPECT_EQ(r.engine.m_strProjection, ortho);
            EXPECT_EQ(r.engine.m_Extent, typed);
            continue;
        }
        ASSERT_EQ(r.sink->boxes.size(), 2u);  // once from the step, once from the runner's OK
        EXPECT_EQ(r.sink->boxes[0].text, "The projection cannot show the whole of the coordinate limits.");
        EXPECT_EQ(r.engine.m_strProjection, "+proj=gall +lon_0=0");
        EXPECT_EQ(r.engine.m_Extent, before);
    }
}

TEST(ProjectionSheet, ManualScalingGreysTheLimitsAndTakesTheFourNumbers)
{
    EngineSheetRig r;
    const CGeoRect extent = r.engine.m_Extent;
    std::string left;
    r.onProjection = [&](CProjectionInitProperties& sheet) {
        sheet.SetActivePage(&sheet.m_ViewportPage);
        CPPGViewport& page = sheet.m_ViewportPage;
        auto* manual = Control<QCheckBox>(page, IDC_VIEWPORT_MANUAL);
        EXPECT_FALSE(manual->isChecked());
        EXPECT_TRUE(page.GetDlgItem(IDC_VIEWPORT_LEFT)->isEnabled());
        EXPECT_FALSE(page.GetDlgItem(IDC_VIEWPORT_X_FACTOR)->isEnabled());
        manual->click();
        EXPECT_TRUE(page.IsModified());
        for (int id : {IDC_VIEWPORT_LEFT, IDC_VIEWPORT_TOP, IDC_VIEWPORT_RIGHT, IDC_VIEWPORT_BOTTOM})
            EXPECT_FALSE(page.GetDlgItem(id)->isEnabled()) << id;
        for (int id : {IDC_VIEWPORT_X_FACTOR, IDC_VIEWPORT_Y_FACTOR, IDC_VIEWPORT_X_OFFSET, IDC_VIEWPORT_Y_OFFSET})
            EXPECT_TRUE(page.GetDlgItem(id)->isEnabled()) << id;
        left = Text(page, IDC_VIEWPORT_LEFT);
        Type(page, IDC_VIEWPORT_X_FACTOR, "36000000");
        Type(page, IDC_VIEWPORT_X_OFFSET, "-18000000");
        Type(page, IDC_VIEWPORT_Y_FACTOR, "18000000");
        Type(page, IDC_VIEWPORT_Y_OFFSET, "9000000");
        return IDOK;
    };
    r.Command(ID_PROJECTION_PROPERTIES);
    EXPECT_EQ(left, "180\xC2\xB0W");
    EXPECT_FALSE(r.engine.m_dwFlags & MEF_AUTOPROJSCALE);
    EXPECT_DOUBLE_EQ(r.engine.m_dProjSizeX, 36000000);
    EXPECT_DOUBLE_EQ(r.engine.m_dProjOriginX, -18000000);
    EXPECT_DOUBLE_EQ(r.engine.m_dProjSizeY, 18000000);
    EXPECT_DOUBLE_EQ(r.engine.m_dProjOriginY, 9000000);
    // The greyed limits still came back, through their degree texts.
    EXPECT_DOUBLE_EQ(r.engine.m_Extent.x1, extent.x1);

    // A number that is no number keeps the page open.
    r.onProjection = [](CProjectionInitProperties& sheet) {
        sheet.SetActivePage(&sheet.m_ViewportPage);
        Type(sheet.m_ViewportPage, IDC_VIEWPORT_X_FACTOR, "wide");
        return IDOK;
    };
    r.Command(ID_PROJECTION_PROPERTIES);
    ASSERT_FALSE(r.sink->boxes.empty());
    EXPECT_EQ(r.sink->boxes.back().text, "Please enter a number.");
    EXPECT_DOUBLE_EQ(r.engine.m_dProjSizeX, 36000000);
}

TEST(ProjectionSheet, ShapesSetTheFlagsAndTheWindowRegion)
{
    EngineSheetRig r;
    auto shape = [&r](int button, const char* left) {
        r.onProjection = [button, left](CProjectionInitProperties& sheet) {
            sheet.SetActivePage(&sheet.m_ShapePage);
            CPPGMapShape& page = sheet.m_ShapePage;
            Control<QRadioButton>(page, button)->click();
            EXPECT_EQ(page.GetDlgItem(IDC_SHAPE_LEFT)->isEnabled(), button == IDC_SHAPE_BOUNDARY);
            if (left)
                Type(page, IDC_SHAPE_LEFT, left);
            return IDOK;
        };
        r.Command(ID_PROJECTION_PROPERTIES);
    };
    // Opening shows mode 0 with the boundary edits greyed.
    r.onProjection = [](CProjectionInitProperties& sheet) {
        sheet.SetActivePage(&sheet.m_ShapePage);
        EXPECT_TRUE(Control<QRadioButton>(sheet.m_ShapePage, IDC_SHAPE_NO_CLIPPING)->isChecked());
        EXPECT_FALSE(sheet.m_ShapePage.GetDlgItem(IDC_SHAPE_TOP)->isEnabled());
        return IDCANCEL;
    };
    r.Command(ID_PROJECTION_PROPERTIES);

    shape(IDC_SHAPE_BOUNDARY, "90\xC2\xB0W");
    EXPECT_TRUE(r.engine.m_dwFlags & MEF_OUTLINESHAPE);
    EXPECT_FALSE(r.engine.m_dwFlags & MEF_CLIPTOMAP);
    EXPECT_DOUBLE_EQ(r.engine.m_OutlineBoundary.x1, -90);
    EXPECT_FALSE(r.wnd->mask().isEmpty());
    EXPECT_TRUE(r.Grid()->m_dwFlags & MSF_OUTLINE);

    // Mode 2 leaves the region mode 1 set.
    shape(IDC_SHAPE_MAP_BOUNDARY, nullptr);
    EXPECT_FALSE(r.engine.m_dwFlags & MEF_OUTLINESHAPE);
    EXPECT_TRUE(r.engine.m_dwFlags & MEF_CLIPTOMAP);
    EXPECT_FALSE(r.wnd->mask().isEmpty());

    // Mode 0 removes it, and the graticule draws its frame again.
    shape(IDC_SHAPE_NO_CLIPPING, nullptr);
    EXPECT_FALSE(r.engine.m_dwFlags & (MEF_OUTLINESHAPE | MEF_CLIPTOMAP));
    EXPECT_TRUE(r.wnd->mask().isEmpty());
    EXPECT_FALSE(r.Grid()->m_dwFlags & MSF_OUTLINE);
}

TEST(ProjectionSheet, PagesNeverOpenedGiveBackWhatTheyWereGiven)
{
    EngineSheetRig r;
    r.engine.m_OutlineBoundary = CGeoRect(-100.5, 60.25, 120, -45);
    r.engine.m_dwFlags |= MEF_CLIPTOMAP;
    const CGeoRect extent = r.engine.m_Extent;
    r.onProjection = [](CProjectionInitProperties&) { return IDOK; };
    r.Command(ID_PROJECTION_PROPERTIES);
    EXPECT_EQ(r.engine.m_strProjection, "+proj=gall +lon_0=0");
    EXPECT_TRUE(r.engine.m_dwFlags & MEF_CLIPTOMAP);
    EXPECT_DOUBLE_EQ(r.engine.m_OutlineBoundary.x1, -100.5);
    EXPECT_DOUBLE_EQ(r.engine.m_OutlineBoundary.y1, 60.25);
    EXPECT_DOUBLE_EQ(r.engine.m_OutlineBoundary.y2, -45);
    // Extents pass through truncated degree texts: whole seconds.
    EXPECT_NEAR(r.engine.m_Extent.y1, extent.y1, 1.0 / 3600);
    EXPECT_NEAR(r.engine.m_Extent.x1, extent.x1, 1.0 / 3600);

    // Cancel changes nothing at all.
    r.onProjection = [](CProjectionInitProperties& sheet) {
        Choose(sheet, "Robinson");
        return IDCANCEL;
    };
    r.Command(ID_PROJECTION_PROPERTIES);
    EXPECT_EQ(r.engine.m_strProjection, "+proj=gall +lon_0=0");
}

TEST(GridScaleSheet, OpensWithTheLayersValuesAndOkPutsThemOnTheMap)
{
    EngineSheetRig r;
    CMapScaleLayer* grid = r.Grid();
    ASSERT_NE(grid, nullptr);
    grid->m_dwFlags |= MSF_GRID;
    const int borderBefore = r.engine.m_nBorderWidth;
    r.onColour = [](CColorDialog& d) {
        d.SetCurrentColor(RGB(255, 0, 0));
        return IDOK;
    };
    r.onGrid = [](CGridScaleProperties& sheet) {
        CPPGGrid& page = sheet.m_GridPage;
        auto* automatic = Control<QCheckBox>(page, IDC_GRID_AUTOMATIC);
        EXPECT_TRUE(automatic->isChecked());
        EXPECT_FALSE(page.GetDlgItem(IDC_GRID_SPACING)->isEnabled());
        EXPECT_EQ(Text(page, IDC_GRID_SPACING), "15\xC2\xB0");
        automatic->click();
        EXPECT_TRUE(page.GetDlgItem(IDC_GRID_SPACING)->isEnabled());
        Type(page, IDC_GRID_SPACING, "30\xC2\xB0");
        Control<QCheckBox>(page, IDC_GRID_NUMBERS)->click();
        Control<QPushButton>(page, IDC_GRID_LINE_COLOR)->click();
        EXPECT_EQ(page.m_LineSwatch.m_crColor, RGB(255, 0, 0));
        EXPECT_TRUE(page.IsModified());
        sheet.SetActivePage(&sheet.m_ScaleBorderPage);
        EXPECT_TRUE(Control<QRadioButton>(sheet.m_ScaleBorderPage, IDC_BORDER_RAISED)->isChecked());
        Control<QRadioButton>(sheet.m_ScaleBorderPage, IDC_BORDER_SIMPLE)->click();
        return IDOK;
    };
    r.Command(ID_GRID_PROPERTIES);
    EXPECT_EQ(r.sheets, 1);
    EXPECT_EQ(grid->m_crGrid, RGB(255, 0, 0));
    EXPECT_DOUBLE_EQ(grid->m_dSpacing, 30);
    EXPECT_FALSE(grid->m_dwFlags & MSF_AUTOSPACING);
    EXPECT_TRUE(grid->m_dwFlags & MSF_NUMBERS);
    EXPECT_EQ(grid->m_nStyle, MSS_SIMPLE);
    // The Simple frame is narrower: the map grew into it.
    EXPECT_LT(r.engine.m_nBorderWidth, borderBefore);
    EXPECT_EQ(r.engine.m_rcDraw.left, r.engine.m_nBorderWidth);

    // What the sheet set is on the map: red lines every 30 degrees.
    r.wnd->InvalidateRect(nullptr);
    r.wnd->UpdateWindow();
    POINT p;
    r.engine.GeoToClient(30, 10, &p);
    const QImage& surface = r.wnd->Surface();
    EXPECT_EQ(surface.pixel(p.x, p.y), 0xFFFF0000u);
    r.engine.GeoToClient(15, 10, &p);
    EXPECT_NE(surface.pixel(p.x, p.y), 0xFFFF0000u);
}

TEST(GridScaleSheet, ColoursCancelAndSpacingTexts)
{
    EngineSheetRig r;
    CMapScaleLayer* grid = r.Grid();
    grid->m_dwFlags &= ~static_cast<DWORD>(MSF_AUTOSPACING);
    grid->m_dSpacing = 12.5;
    const COLORREF corner = grid->m_crCorner;
    // A cancelled colour chooser leaves the colour and its swatch.
    r.onColour = [](CColorDialog& d) {
        d.SetCurrentColor(RGB(0, 255, 0));
        return IDCANCEL;
    };
    r.onGrid = [&](CGridScaleProperties& sheet) {
        EXPECT_EQ(Text(sheet.m_GridPage, IDC_GRID_SPACING), "12\xC2\xB0" "30'");
        sheet.SetActivePage(&sheet.m_ScaleBorderPage);
        CPPGScaleBorder& page = sheet.m_ScaleBorderPage;
        Control<QPushButton>(page, IDC_BORDER_CORNER)->click();
        EXPECT_EQ(page.m_Values.corner, corner);
        EXPECT_EQ(page.m_CornerSwatch.m_crColor, corner);
        EXPECT_FALSE(page.IsModified());
        return IDOK;
    };
    r.Command(ID_GRID_PROPERTIES);
    EXPECT_DOUBLE_EQ(grid->m_dSpacing, 12.5);
    EXPECT_EQ(grid->m_crCorner, corner);

    // Spacing texts: each through the degree reader and the layer's
    // sanitising; one that reads as nothing keeps the spacing.
    struct Case {
        const char* text;
        double spacing;
    } cases[] = {
        // "7.5" reads as 7 degrees 5 minutes.
        {"0\xC2\xB0" "0'1\"", 1.0 / 3600}, {"abc", 12.5}, {"0", 12.5}, {"400", 90}, {"7.5", 7 + 5.0 / 60},
    };
    for (const Case& c : cases) {
        grid->m_dSpacing = 12.5;
        r.onGrid = [&c](CGridScaleProperties& sheet) {
            Type(sheet.m_GridPage, IDC_GRID_SPACING, c.text);
            return IDOK;
        };
        r.Command(ID_GRID_PROPERTIES);
        EXPECT_DOUBLE_EQ(grid->m_dSpacing, c.spacing) << c.text;
    }

    // Cancel takes nothing back.
    grid->m_dSpacing = 12.5;
    r.onGrid = [](CGridScaleProperties& sheet) {
        Type(sheet.m_GridPage, IDC_GRID_SPACING, "45");
        return IDCANCEL;
    };
    r.Command(ID_GRID_PROPERTIES);
    EXPECT_DOUBLE_EQ(grid->m_dSpacing, 12.5);
}

TEST(GridScaleSheet, AStyleNeverSetShowsNoStyleChosen)
{
    testsupport::ScopedXdgDirs dirs;
    CGridScaleProperties sheet("Graticule / Scale Properties", nullptr);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetPage(0)->GetCaption(), "Graticule");
    EXPECT_EQ(sheet.GetPage(1)->GetCaption(), "Scale Border");
    bool anyChecked = true;
    plat::ScopedModalRunner runner([&](QDialog&) {
        sheet.SetActivePage(&sheet.m_ScaleBorderPage);
        anyChecked = false;
        for (int id : {IDC_BORDER_RAISED, IDC_BORDER_FLAT, IDC_BORDER_SIMPLE})
            anyChecked = anyChecked || Control<QRadioButton>(sheet.m_ScaleBorderPage, id)->isChecked();
        return IDCANCEL;
    });
    sheet.DoModal();
    EXPECT_FALSE(anyChecked);
}

TEST(EngineSheets, PropertiesAreGreyUntilTheSheetsAreRegistered)
{
    EngineSheetRig r;
    auto grey = [&](UINT id) {
        const CMapMenu menu = r.engine.PrepareMenu(MENU_VIEW);
        return (menu.FindItem(id)->flags & MF_GRAYED) != 0;
    };
    EXPECT_FALSE(grey(ID_GRID_PROPERTIES));
    EXPECT_FALSE(grey(ID_PROJECTION_PROPERTIES));
    InstallMapUiFactory(nullptr);
    EXPECT_TRUE(grey(ID_GRID_PROPERTIES));
    EXPECT_TRUE(grey(ID_PROJECTION_PROPERTIES));
    // Without a sheet the commands do nothing.
    r.Command(ID_GRID_PROPERTIES);
    r.Command(ID_PROJECTION_PROPERTIES);
    EXPECT_EQ(r.sheets, 0);
}
