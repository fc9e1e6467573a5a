// Every dialog, sheet page and assistant page of the program gives each of
// its controls its own keyboard letter. The table names the sources it
// covers, and a source with a dialog template the table does not name fails
// the test, so a new dialog cannot slip by unchecked.
#include <QDirIterator>
#include <QFile>
#include <QLayout>
#include <QListWidget>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cities/CitySelectionDialog.h"
#include "app/cities/NewCityAssistant.h"
#include "app/clocks/ClockOptionsDialog.h"
#include "app/moreinfo/AnnualChartDialog.h"
#include "app/moreinfo/DateTimeDialog.h"
#include "app/moreinfo/LunarInfoDialog.h"
#include "app/sync/SyncAdvancedDlg.h"
#include "app/sync/TimeSyncDialog.h"
#include "app/trays/HelpDialog.h"
#include "mapui/features/FeatureSelector.h"
#include "mapui/graticule/GridScalePropertySheet.h"
#include "mapui/objectsheet/BitmapSymbolDialog.h"
#include "mapui/objectsheet/InfoLinkDialog.h"
#include "mapui/objectsheet/ObjectFontChoice.h"
#include "mapui/objectsheet/ObjectPropertySheet.h"
#include "mapui/objectsheet/PPGInfoLink.h"
#include "mapui/objectsheet/TextAttributesDlg.h"
#include "mapui/objectsheet/TrueTypeSymbolDialog.h"
#include "mapui/projection/ProjectionPropertySheet.h"
#include "platform/base/dialup.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/dialogs/fontdialog.h"
#include "platform/ui/dialogs/mnemonics.h"
#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/dialogs/wizard.h"
#include "platform/ui/messagebox.h"
#include "tests/app/CityTestSupport.h"

namespace {

// What a dialog shows: the letters its controls share, its caption and its
// width in pixels.
struct Checked {
    // One entry for each clash plat::MnemonicClashes reports. An empty list is what the mnemonic
    // test accepts, and the strings are printed as they stand when it fails.
    std::vector<std::string> clashes;
    std::string caption;
    int width = 0;
};

// The common last step of each check. It builds nothing itself, so callers must have the controls
// in place first. The result holds copies, so the window may be destroyed afterwards.
Checked Check(QWidget& window)
{
    // Qt normally runs a layout when its window is shown, and most of these windows are only
    // constructed. Activating it here applies the layout's size limits before the width is read.
    if (window.layout())
        window.layout()->activate();
    return Checked{plat::MnemonicClashes(&window), window.windowTitle().toStdString(), window.width()};
}

// Builds every page of the sheet, as if each tab had been shown.
void BuildPages(CPropertySheet& sheet)
{
    // The sheet's own controls come first, then those of each page it holds at this moment. Pages
    // added after this call are not built.
    sheet.EnsureControls();
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        sheet.GetPage(i)->EnsureControls();
}

// Callers pass the same object twice: once as the host that can build its controls, once as the
// widget whose layout, title and width are read.
Checked ClashesOf(CDialogHost& dialog, QWidget& window)
{
    dialog.EnsureControls();
    return Check(window);
}

// A dialog made with the arguments, its controls built.
template <class D, class... Args>
Checked Built(Args&&... args)
{
    // The dialog lives only for this call, which is enough because Checked keeps no reference to
    // it.
    D d(std::forward<Args>(args)...);
    return ClashesOf(d, d);
}

// Building all the pages before the single Check lets one result stand for the whole sheet rather
// than for the tab in front.
Checked SheetClashes(CPropertySheet& sheet)
{
    BuildPages(sheet);
    return Check(sheet);
}

using ObjectPages = void (CGOProperties::*)();

// The member pointer picks which set of pages the otherwise identical sheet receives. They must be
// added before SheetClashes, since BuildPages loops over the pages present by then.
Checked ObjectSheetClashes(ObjectPages add)
{
    CGOProperties sheet("Properties", nullptr);
    (sheet.*add)();
    return SheetClashes(sheet);
}

// Walks the assistant through every page, on a state with two zones.
Checked AssistantClashes()
{
    // Declared first so that it is destroyed last: info keeps working on a pointer to this store
    // until the function returns.
    citytest::PlaceFixture places;
    CNewCityInfo info(&places.store);
    Checked checked;
    // The runner must be in place before RunNewCityAssistant is called, because it receives the
    // dialog that call opens. It captures by reference, which is how the result reaches checked.
    plat::ScopedModalRunner runner([&](QDialog& d) {
        auto& wizard = dynamic_cast<CWizard&>(d);
        // Selects a row on whichever page is active at the time, so it has to be called before
        // PressNext leaves that page. A missing list or text changes no selection, and the
        // expectations below then show how far the walk got.
        const auto choose = [&](int listId, const char* text) {
            auto* list = wizard.GetActivePage()->GetDlgItemAs<QListWidget>(listId);
            const auto found = list ? list->findItems(QString::fromUtf8(text), Qt::MatchExactly)
                                    : QList<QListWidgetItem*>();
            if (!found.isEmpty())
                list->setCurrentItem(found.front());
        };
        choose(IDC_NEWCITY_COUNTRIES, "United States");
        EXPECT_TRUE(wizard.PressNext());
        choose(IDC_NEWCITY_STATES, "Texas");
        EXPECT_TRUE(wizard.PressNext());
        // Texas is chosen so that the walk passes through the time zone page. This line proves the
        // page really appeared, as a state that skipped it would leave its controls unvisited.
        EXPECT_EQ(wizard.GetActiveId(), IDD_NEWCITY_TIMEZONE);
        EXPECT_TRUE(wizard.PressNext());
        EXPECT_EQ(wizard.GetActiveId(), IDD_NEWCITY_CITY);
        // Read on the last page, once the walk has gone through countries, states, time zone and
        // city.
        checked = Check(wizard);
        // Ends the assistant as cancelled, since only its controls matter here.
        return IDCANCEL;
    });
    RunNewCityAssistant(info);
    return checked;
}

// One row of the table. The first two tests run check, while the source scan reads only sources.
struct Dialog {
    const char* what;
    // The sources whose templates it shows.
    std::vector<const char*> sources;
    // Makes a fresh window on each call, so the tests share no dialog state.
    std::function<Checked()> check;
};

const std::vector<Dialog>& Dialogs()
{
    // Built once, on the first call. The rows hold functions rather than dialogs, so listing them
    // creates no window.
    static const std::vector<Dialog> dialogs = {
        {"City Selection", {"app/cities/CitySelectionDialog.cpp"},
         [] {
             // The fixture must outlive the dialog, which is given a pointer to its store. That is
             // why this row does not use Built.
             citytest::PlaceFixture places;
             CCitySelectionDialog d(&places.store);
             return ClashesOf(d, d);
         }},
        {"New City Assistant", {"app/cities/NewCityAssistant.cpp"}, AssistantClashes},
        {"Clock Options", {"app/clocks/ClockOptionsDialog.cpp"},
         [] { return Built<CClockOptionsDialog>(); }},
        {"Specific Date", {"app/moreinfo/DateTimeDialog.cpp"},
         [] { return Built<CDateTimeDialog>(); }},
        {"Solar Data", {"app/moreinfo/PaintedInfoDialog.cpp", "app/moreinfo/AnnualChartDialog.cpp"},
         [] { return Built<CAnnualChartDialog>(); }},
        {"Lunar Data", {"app/moreinfo/LunarInfoDialog.cpp"},
         [] { return Built<CLunarInfoDialog>(); }},
        {"Synchronize", {"app/sync/TimeSyncDialog.cpp"},
         [] { return Built<CTimeSyncDialog>(&plat::CurrentDialUp()); }},
        {"Synchronize, advanced", {"app/sync/SyncAdvancedDlg.cpp"},
         [] { return Built<CSyncAdvancedDlg>(); }},
        {"Help", {"app/trays/HelpDialog.cpp"},
         [] {
             // Goes straight to Check without EnsureControls, so this row relies on the
             // constructor to have set up the window.
             CHelpDialog d;
             return Check(d);
         }},
        {"Font", {"platform/ui/dialogs/fontdialog.cpp"},
         [] { return Built<CFontDialog>(); }},
        {"Object font", {"mapui/objectsheet/ObjectFontChoice.cpp"},
         [] { return Built<CObjectFontDialog>(nullptr, nullptr); }},
        {"Bitmap symbol", {"mapui/objectsheet/BitmapSymbolDialog.cpp"},
         [] { return Built<CBitmapSymbolDialog>(); }},
        {"TrueType symbol", {"mapui/objectsheet/TrueTypeSymbolDialog.cpp"},
         [] { return Built<CTrueTypeSymbolDialog>(); }},
        {"Text attributes", {"mapui/objectsheet/TextAttributesDlg.cpp"},
         [] { return Built<CTextAttributesDlg>(); }},
        {"Information link", {"mapui/objectsheet/InfoLinkDialog.cpp"},
         [] {
             // Both locals are passed by address and so are declared before the dialog, to be
             // destroyed after it. The list of link kinds is left empty.
             LinkRecord record;
             const std::vector<LinkKindEntry> kinds;
             CInfoLinkDialog d(&record, &kinds);
             return ClashesOf(d, d);
         }},
        {"Curved text sheet",
         {"platform/ui/dialogs/propertysheet.cpp", "mapui/objectsheet/PPGBezierText.cpp",
          "mapui/objectsheet/PPGInfoLink.cpp", "mapui/objectsheet/PPGSizeControl.cpp",
          "mapui/objectsheet/PPGFeatureCode.cpp", "mapui/features/PPGTimeSelector.cpp"},
         [] { return ObjectSheetClashes(&CGOProperties::AddBezierTextPages); }},
        {"Curved arrow sheet", {"mapui/objectsheet/PPGBezierArrow.cpp"},
         [] { return ObjectSheetClashes(&CGOProperties::AddBezierArrowPages); }},
        {"Text block sheet", {"mapui/objectsheet/PPGTextBlock.cpp"},
         [] { return ObjectSheetClashes(&CGOProperties::AddTextBlockPages); }},
        {"Region point sheet", {"mapui/objectsheet/PPGRgnObjPoint.cpp"},
         [] { return ObjectSheetClashes(&CGOProperties::AddRegionPointPage); }},
        {"Region line sheet", {"mapui/objectsheet/PPGRgnObjLine.cpp"},
         [] { return ObjectSheetClashes(&CGOProperties::AddRegionLinePage); }},
        {"Region sheet", {"mapui/objectsheet/PPGRgnObjRegion.cpp"},
         [] { return ObjectSheetClashes(&CGOProperties::AddRegionPages); }},
        {"Site sheet",
         {"mapui/objectsheet/PPGSiteEditLabel.cpp", "mapui/objectsheet/PPGSiteNamePos.cpp",
          "mapui/objectsheet/PPGSiteTypePriority.cpp"},
         [] { return ObjectSheetClashes(&CGOProperties::AddSitePages); }},
        {"Map features sheet", {"mapui/features/PPGPlaceSelector.cpp"},
         [] {
             CFeatureSelector sheet("Map Features", nullptr);
             return SheetClashes(sheet);
         }},
        {"Graticule sheet", {"mapui/graticule/PPGGrid.cpp", "mapui/graticule/PPGScaleBorder.cpp"},
         [] {
             CGridScaleProperties sheet("Graticule / Scale Properties", nullptr);
             return SheetClashes(sheet);
         }},
        {"Projection sheet",
         {"mapui/projection/ProjectionListPage.cpp", "mapui/projection/PPGViewport.cpp",
          "mapui/projection/PPGMapShape.cpp"},
         [] {
             // The definition is in PROJ's notation and names the equidistant cylindrical
             // projection, giving the sheet a projection to open on.
             CProjectionInitProperties sheet("Projection Properties", "+proj=eqc", nullptr);
             return SheetClashes(sheet);
         }},
    };
    return dialogs;
}

}  // namespace

TEST(DialogMnemonics, NoTwoControlsShownTogetherShareALetter)
{
    // Messages raised while dialogs are being built go to this sink until the test ends.
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    for (const Dialog& d : Dialogs()) {
        const std::vector<std::string> clashes = d.check().clashes;
        std::string all;
        for (const std::string& c : clashes)
            all += "\n  " + c;
        // EXPECT rather than ASSERT lets the loop go on, so one run reports the clashes of all
        // dialogs, each on its own line under the dialog's name.
        EXPECT_TRUE(clashes.empty()) << d.what << all;
    }
}

TEST(DialogCaptions, EveryDialogIsWideEnoughForItsCaption)
{
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    for (const Dialog& d : Dialogs()) {
        const Checked c = d.check();
        // The caption's width comes in dialog units and is converted to pixels to match the
        // window's width. An exact fit passes.
        EXPECT_GE(c.width, plat::DialogUnitsToPixelsX(plat::CaptionWidthDlu(c.caption))) << d.what << ": " << c.caption;
    }
}

TEST(DialogMnemonics, EverySourceWithADialogTemplateIsChecked)
{
    std::set<std::string> covered;
    for (const Dialog& d : Dialogs())
        covered.insert(d.sources.begin(), d.sources.end());
    // A template's controls are placed in a BuildControls override or on a
    // template made in place.
    const QRegularExpression builds(
        QStringLiteral(R"(BuildControls\(plat::DialogTemplate&\s*\w*\)(\s*override)?\s*\{|plat::DialogTemplate\s+\w+\()"));
    // Must have no trailing slash, because the scan adds one and later cuts off the root's length
    // plus one.
    const QString root = QStringLiteral(CV_SOURCE_DIR);
    std::vector<std::string> missing;
    int found = 0;
    for (const char* folder : {"app", "mapui", "platform/ui"}) {
        // Headers are searched too, since a BuildControls body can be written inline in a class.
        QDirIterator it(root + "/" + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // The pattern requires the opening brace, so a declaration ending in "override;" does
            // not count, while "override {" does.
            if (!builds.match(QString::fromUtf8(file.readAll())).hasMatch())
                continue;
            // With a root of "/src", "/src/app/x.cpp" loses five characters and becomes
            // "app/x.cpp". The table must spell its sources in exactly this form.
            const std::string relative = path.mid(root.size() + 1).toStdString();
            // The base classes' own empty templates.
            if (relative == "platform/ui/dialogs/dialog.cpp" || relative == "platform/ui/dialogs/dialogtemplate.cpp")
                continue;
            ++found;
            if (!covered.count(relative))
                missing.push_back(relative);
        }
    }
    // A scan that matched nothing, for instance from a wrong root, would leave missing empty and
    // look like success. At least 26 matches are needed to pass.
    EXPECT_GT(found, 25);
    std::string list;
    for (const std::string& m : missing)
        list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "dialog templates the check does not open:" << list;
}
