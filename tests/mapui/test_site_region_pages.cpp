// The site and region pages of the object sheet, driven through the dialog
// runner as a user would: the pickers, the label font, the offset, the
// region's line and fill.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "mapengine/objects/RegionObject.h"
#include "mapengine/objects/SiteObject.h"
#include "mapui/controls/DialogCanvas.h"
#include "mapui/controls/LineStyleCombo.h"
#include "mapui/controls/SymbolListBoxes.h"
#include "mapui/objectsheet/BitmapSymbolDialog.h"
#include "mapui/objectsheet/TrueTypeSymbolDialog.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/dialogs/updown.h"
#include "tests/mapui/PixelProbe.h"
#include "tests/mapui/SheetRig.h"
#include "timecore/GeoUtil.h"

namespace {

// A site of the design view at (10° E, 20° N): client (190, 70).
std::unique_ptr<CSiteObject> PlacedSite(CMapEngine& engine)
{
    // The caller owns the site, which is never inserted into the engine. It holds only a plain
    // pointer to the engine, so the rig has to be declared before the site and outlive it.
    auto site = std::make_unique<CSiteObject>();
    site->m_pMapEngine = &engine;
    site->m_dwFlags |= GOF_SHOWN | GOF_USER | GOF_COMPLETE;
    site->m_dLongitude = 10;
    site->m_dLatitude = 20;
    site->m_strText = "Aldmere";
    site->m_nSymbolCell = 1;
    return site;
}

// A new region placed by a click at (180, 90): the rectangle from (130, 70)
// to (230, 110).
CRegionObject* PlacedRegion(SheetRig& rig)
{
    // The region is handed over inside a GraphicObjectPtr; the tests work with the raw pointer
    // that comes back and never delete it.
    auto* region = static_cast<CRegionObject*>(rig.engine.InsertObject(0, GraphicObjectPtr(new CRegionObject)));
    region->m_pMapEngine = &rig.engine;
    region->BeginCreate(FALSE);
    region->OnLButtonDown(&rig.dc, MK_LBUTTON, 180, 90);
    return region;
}

// ASSERT_NE leaves only this helper, so after a missing button the calling test goes on with a
// failure recorded. A disabled button ignores click() without any failure.
void Click(CPropertyPage& page, int id)
{
    auto* button = page.GetDlgItemAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// UpdateWindow paints at once, so on return the canvas surface and the rectangles of the page's
// m_Site can be read. Without the InvalidateRect there might be nothing to repaint.
void PaintPreview(CPPGSiteEditLabel& page)
{
    page.Canvas()->InvalidateRect(nullptr);
    page.Canvas()->UpdateWindow();
}

}  // namespace

// Each case picks a symbol through the sheet, then looks for its colour twice: in the preview
// while the sheet is up, and in the site's own drawing after OK.
TEST(SitePages, EachPickedSymbolIsWhatTheSiteDraws)
{
    SheetRig rig;
    const std::string iconPath = rig.dirs.Root() + "/green.png";
    {
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(qRgb(0, 160, 0));
        ASSERT_TRUE(icon.save(QString::fromStdString(iconPath), "PNG"));
    }
    // The cells are taken as 11 pixels wide, so the centre of cell 14 lies at x = 14 * 11 + 5 =
    // 159. The mask drops the alpha byte.
    const QRgb cell14 = rig.engine.m_SymbolStrip.Image()->pixel(14 * 11 + 5, 5) & 0xFFFFFFu;
    const struct Case {
        const char* name;
        int kindButton;
        int pickerButton;
        std::function<int(QDialog&)> picker;
        QRgb expected;
    } cases[] = {
        {"glyph", IDC_APPEARANCE_TRUETYPE, IDC_APPEARANCE_SYMBOL_PICKER,
         [](QDialog& d) {
             // A cast to a reference throws std::bad_cast when another kind of dialog comes up, so
             // a wrong picker fails the test.
             auto& t = dynamic_cast<CTrueTypeSymbolDialog&>(d);
             t.m_chCharacter = 'W';
             t.m_crFill = RGB(0, 0, 230);
             t.m_bBorder = FALSE;
             t.m_nPointSize = 24;
             return IDOK;
         },
         qRgb(0, 0, 230)},
        {"strip cell", IDC_APPEARANCE_BITMAP, IDC_APPEARANCE_BITMAP_PICKER,
         [](QDialog& d) {
             auto& b = dynamic_cast<CBitmapSymbolDialog&>(d);
             b.GetDlgItemAs<QRadioButton>(IDC_BITMAP_TYPE_INTERNAL)->click();
             b.StripList()->setCurrentRow(14);
             return IDOK;
         },
         cell14},
        {"icon", IDC_APPEARANCE_BITMAP, IDC_APPEARANCE_BITMAP_PICKER,
         [&](QDialog& d) {
             // This callback is entered twice: OnBrowseIcon below opens a file dialog, which runs
             // through the same hook while the symbol dialog is still up. The pointer cast tells
             // the two apart.
             if (auto* files = dynamic_cast<CFileDialog*>(&d)) {
                 files->selectFile(QString::fromStdString(iconPath));
                 return IDOK;
             }
             auto& b = dynamic_cast<CBitmapSymbolDialog&>(d);
             b.GetDlgItemAs<QRadioButton>(IDC_BITMAP_TYPE_ICON)->click();
             b.OnBrowseIcon();
             return IDOK;
         },
         qRgb(0, 160, 0)},
    };
    for (const Case& c : cases) {
        auto site = PlacedSite(rig.engine);
        rig.onOther = c.picker;
        bool modified = false;
        rig.onSheet = [&](CGOProperties& sheet) {
            // The kind comes first because it decides which picker button is enabled, and a click
            // on a disabled one would open nothing.
            Click(sheet.m_SiteEditLabel, c.kindButton);
            Click(sheet.m_SiteEditLabel, c.pickerButton);
            PaintPreview(sheet.m_SiteEditLabel);
            // The preview shows the choice before OK.
            EXPECT_TRUE(RectHolds(sheet.m_SiteEditLabel.Canvas()->Surface(), sheet.m_SiteEditLabel.m_Site.m_rcSymbol,
                                  c.expected))
                << c.name;
            // The Apply state is read here because the sheet is only at hand inside the callback.
            modified = sheet.IsApplyEnabled();
            return IDOK;
        };
        site->ShowProperties();
        EXPECT_TRUE(modified) << c.name;
        // Wiping the surface to white keeps pixels of an earlier case from passing for this one.
        rig.surface.fill(0xFFFFFFFFu);
        site->Draw(&rig.dc);
        EXPECT_TRUE(RectHolds(rig.surface, site->m_rcSymbol, c.expected)) << c.name;
        EXPECT_TRUE(rig.sink->boxes.empty()) << c.name;
    }
}

TEST(SitePages, TheChosenLabelFontIsStoredWithItsSize)
{
    SheetRig rig;
    auto site = PlacedSite(rig.engine);
    rig.onFont = [](CFontDialog& d) {
        d.SelectFace("Courier New");
        // The style is chosen by its row in the list; the weight check below expects that row to
        // be a bold one.
        d.SelectStyle(2);
        d.SelectSize("14");
        return IDOK;
    };
    rig.onSheet = [&](CGOProperties& sheet) {
        Click(sheet.m_SiteEditLabel, IDC_APPEARANCE_FONT);
        return IDOK;
    };
    site->ShowProperties();
    EXPECT_EQ(plat::FaceName(site->m_LabelFont), "Courier New");
    EXPECT_GE(site->m_LabelFont.lfWeight, FW_BOLD);
    EXPECT_EQ(site->m_nLabelPointSize, 14);
}

TEST(SitePages, AnUntouchedOffsetComesBackRoundedThroughPixelsOrKeptForASiteNeverDrawn)
{
    SheetRig rig;
    // The painted pass draws both the site and the preview, and its offset makes the trip through
    // pixels. The other pass draws neither and must give back exactly the twips it was given.
    for (bool painted : {true, false}) {
        auto site = PlacedSite(rig.engine);
        site->m_nLabelOffsetX = 100;
        site->m_nLabelOffsetY = -100;
        if (painted)
            site->Draw(&rig.dc);
        rig.onSheet = [&](CGOProperties& sheet) {
            if (painted)
                PaintPreview(sheet.m_SiteEditLabel);
            return IDOK;
        };
        site->ShowProperties();
        // 100 twips are 7 pixels at 96 dpi, which are 105 twips.
        EXPECT_EQ(site->m_nLabelOffsetX, painted ? 105 : 100);
        // The rounding is symmetric: -100 twips are -6.67 pixels, taken as -7, and at 15 twips a
        // pixel that gives -105.
        EXPECT_EQ(site->m_nLabelOffsetY, painted ? -105 : -100);
    }
}

TEST(SitePages, DraggingTheLabelMovesItsOffsetAndTheOutlineStaysInThePreview)
{
    SheetRig rig;
    auto site = PlacedSite(rig.engine);
    site->Draw(&rig.dc);
    const int before = site->m_nLabelOffsetX;
    rig.onSheet = [&](CGOProperties& sheet) {
        CPPGSiteEditLabel& page = sheet.m_SiteEditLabel;
        PaintPreview(page);
        // The label rectangle is filled in by painting, so it is read after PaintPreview. The
        // press goes two pixels inside its corner to be sure of hitting it.
        const RECT label = page.m_Site.m_rcLabel;
        const POINT start{label.left + 2, label.top + 2};
        page.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, start);
        // A move far beyond the preview must leave the outline's left edge no further than the
        // preview's right edge. The next move returns to 30 pixels from the start, and the final
        // offset shows that the excursion left no trace.
        page.OnMouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{start.x + 5000, start.y});
        EXPECT_LE(page.m_rcDrag.left, page.m_rcPreview.right);
        page.OnMouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{start.x + 30, start.y});
        page.OnMouse(WM_LBUTTONUP, 0, POINT{start.x + 30, start.y});
        EXPECT_TRUE(sheet.IsApplyEnabled());
        return IDOK;
    };
    site->ShowProperties();
    // The old offset is rounded to whole pixels before the 30 are added, so the result can differ
    // from adding 450 twips to it.
    EXPECT_EQ(site->m_nLabelOffsetX, CGOUtility::PixelsToTwipsX(CGOUtility::TwipsToPixelsX(before) + 30));
}

TEST(SitePages, OnlySomeChoicesEnableApplyAndAnUnknownKindOffersTheSymbolPicker)
{
    SheetRig rig;
    auto site = PlacedSite(rig.engine);
    site->m_nSymbolKind = 5;
    rig.onSheet = [&](CGOProperties& sheet) {
        CPPGSiteEditLabel& page = sheet.m_SiteEditLabel;
        EXPECT_TRUE(page.GetDlgItem(IDC_APPEARANCE_SYMBOL_PICKER)->isEnabled());
        EXPECT_FALSE(page.GetDlgItem(IDC_APPEARANCE_BITMAP_PICKER)->isEnabled());
        // The order of the steps fixes the end state: the last kind clicked is the glyph, and the
        // last label choice is symbol only. The checks on the font button, m_bShowLabel and
        // m_nSymbolKind rest on that.
        const struct {
            int id;
            bool enablesApply;
        } steps[] = {{IDC_APPEARANCE_STANDARD, false}, {IDC_APPEARANCE_LABELED, false}, {IDC_APPEARANCE_BITMAP, true},
                     {IDC_APPEARANCE_TRUETYPE, true},  {IDC_APPEARANCE_SYMBOL_ONLY, true}};
        for (const auto& step : steps) {
            // Apply stays enabled once a step has set it, so it is cleared before each click.
            page.SetModified(FALSE);
            Click(page, step.id);
            EXPECT_EQ(sheet.IsApplyEnabled(), step.enablesApply) << step.id;
        }
        EXPECT_FALSE(page.GetDlgItem(IDC_APPEARANCE_FONT)->isEnabled());
        // Name and position: typing does not enable Apply, OK takes the texts.
        sheet.SetActivePage(&sheet.m_SiteNamePos);
        // The flag to clear is that of the label page, left modified by the last step, and not
        // that of the page just activated.
        page.SetModified(FALSE);
        TypeText(sheet.m_SiteNamePos, IDC_SITE_NAME, "Brennholt");
        std::string typed;
        FormatDegrees(45.5, typed, kLatitudeTextFlags);
        TypeText(sheet.m_SiteNamePos, IDC_SITE_LATITUDE, typed.c_str());
        EXPECT_FALSE(sheet.IsApplyEnabled());
        return IDOK;
    };
    site->ShowProperties();
    EXPECT_EQ(site->m_strText, "Brennholt");
    EXPECT_NEAR(site->m_dLatitude, 45.5, 1e-9);
    EXPECT_FALSE(site->m_bShowLabel);
    EXPECT_EQ(site->m_nSymbolKind, SITE_SYMBOL_GLYPH);
}

TEST(RegionPages, WidthStyleAndFillReachTheRegionAndAWidthOutOfRangeKeepsTheSpinPosition)
{
    SheetRig rig;
    CRegionObject* region = PlacedRegion(rig);
    CRegion& outline = *region->GetRegion(0);
    for (RegionVertex& v : outline.EditVertices())
        v.width = 3;
    const struct {
        const char* typed;
        int width;
    } cases[] = {{"50", 3}, {"7", 7}};
    // Both passes edit the same region. "50" is refused and leaves the width at 3, so the second
    // pass starts from width 3 and style 5 and then takes 7.
    for (const auto& c : cases) {
        // This is the middle of the top edge, which runs from x = 130 to 230 at y = 70. A click
        // away from the corners opens the sheet with the Line page instead of the Point page.
        rig.engine.m_ptLastRButtonUp = POINT{180, 70};
        rig.ChooseColour(RGB(10, 20, 30));
        // Starting from true makes the check below fail if the sheet never runs.
        bool styleAlone = true;
        rig.onSheet = [&](CGOProperties& sheet) {
            EXPECT_EQ(Tabs(sheet), (std::vector<std::string>{"Line", "Region", "Links", "Feature Code", "Time Periods"}));
            CPPGRgnObjLine& line = sheet.m_RgnObjLine;
            line.StyleCombo()->setCurrentIndex(5);
            // This must be read before the width is typed, since typing enables Apply and would
            // hide that the style alone does not.
            styleAlone = sheet.IsApplyEnabled();
            TypeText(line, IDC_LINE_WIDTH, c.typed);
            EXPECT_TRUE(sheet.IsApplyEnabled());
            // Apply to all carries width and style to each vertex of the outline, not just to the
            // clicked edge, as the loop after OK checks.
            Click(line, IDC_LINE_APPLY_ALL);
            sheet.SetActivePage(&sheet.m_RgnObjRegion);
            Click(sheet.m_RgnObjRegion, IDC_REGION_COLOR);
            return IDOK;
        };
        region->ShowProperties();
        EXPECT_FALSE(styleAlone);
        EXPECT_EQ(region->m_crFill, RGB(10, 20, 30));
        for (const RegionVertex& v : region->GetRegion(0)->Vertices()) {
            EXPECT_EQ(v.width, c.width) << c.typed;
            EXPECT_EQ(v.lineStyle, 5);
        }
    }
}

TEST(RegionPages, ThePointPageEditsTheClickedVertexAsDegreeTexts)
{
    SheetRig rig;
    CRegionObject* region = PlacedRegion(rig);
    // The vertex is copied, so its position stays the old one while the sheet edits the region.
    const RegionVertex first = region->GetRegion(0)->Vertices()[0];
    // The click lands exactly on the vertex's client position, which is what brings up the Point
    // page and ties it to vertex 0.
    const POINT at = AnchorOf(rig.engine, first.longitude, first.latitude);
    rig.engine.m_ptLastRButtonUp = at;
    std::string shown;
    rig.onSheet = [&](CGOProperties& sheet) {
        EXPECT_EQ(Tabs(sheet), (std::vector<std::string>{"Point", "Region", "Links", "Feature Code", "Time Periods"}));
        shown = sheet.m_RgnObjPoint.GetDlgItemAs<QLineEdit>(IDC_POINT_LONGITUDE)->text().toStdString();
        std::string typed;
        // The text is made by FormatDegrees, so the test does not depend on how degrees are
        // spelled, only on their reading back to within 1e-9.
        FormatDegrees(-12.25, typed, kLatitudeTextFlags);
        TypeText(sheet.m_RgnObjPoint, IDC_POINT_LATITUDE, typed.c_str());
        EXPECT_FALSE(sheet.IsApplyEnabled());
        return IDOK;
    };
    region->ShowProperties();
    EXPECT_TRUE(shown.back() == 'W' || shown.back() == 'E') << shown;
    EXPECT_NEAR(region->GetRegion(0)->Vertices()[0].latitude, -12.25, 1e-9);
}
