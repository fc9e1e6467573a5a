/*
 * Checks the layout, sliding and painting of the about tray, and the help dialog it opens. The
 * fixture builds a tray of a chosen width, measures its tips and lays it out; the width of the
 * widest tip then decides whether the contents fit (900 wide) or overflow and can slide (300
 * wide). Painting is forced at once and read back pixel by pixel from the tray's surface. Modal
 * dialogs are handed to a scoped runner, which inspects them and gives their result in place of a
 * user.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPushButton>
#include <QTextDocument>
#include <QDialog>
#include <QTextEdit>

#include "app/trays/AboutTray.h"
#include "app/trays/HelpDialog.h"
#include "app/widgets/TrayFont.h"
#include "platform/base/resources.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"

namespace {

// Right and bottom are exclusive, as usual for a RECT, so they are computed from the size;
// QRect::right() would give one less. The position is relative to the parent widget.
RECT Geometry(const QWidget* w) { return RECT{w->x(), w->y(), w->x() + w->width(), w->y() + w->height()}; }

bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Works out the expected tip width apart from the tray, from the same string resources. The loop
// takes in both ends and needs the ids to be consecutive.
int WidestTip()
{
    CDC dc;
    // Text extents depend on the selected font, so the tray's own font must be in the DC before
    // anything is measured.
    dc.SelectObject(trays::TrayFont(&dc));
    int widest = 0;
    for (UINT id = IDS_ABOUT_TIP_FIRST; id <= IDS_ABOUT_TIP_LAST; ++id)
        widest = std::max<int>(widest, dc.GetTextExtent(plat::LoadString(id)).cx);
    return widest;
}

class AboutTrayTest : public ::testing::Test {
protected:
    // Measures before the layout, because the content width is derived from the tip width. A
    // failed ASSERT here leaves only this method; the calling test goes on.
    void Make(int width, int height = 140)
    {
        ASSERT_TRUE(tray.Create(RECT{0, 0, width, height}, nullptr, 1));
        CDC dc;
        tray.MeasureTips(&dc);
        tray.RecalcLayout(CTray::kDirectLayout, 0, 0);
    }
    CAboutTray tray;
};

TEST_F(AboutTrayTest, TipsAreTheFourStringsAndTheirWidestLineSetsTheTipWidth)
{
    Make(900);
    const std::string tips = CAboutTray::TipsText();
    // Three line breaks separate four tips, with none after the last.
    EXPECT_EQ(std::count(tips.begin(), tips.end(), '\n'), 3);
    EXPECT_EQ(tips.rfind("\xE2\x80\xA2 Click on a map city label", 0), 0u);
    EXPECT_GT(tray.GetTipWidth(), 0);
    EXPECT_EQ(tray.GetTipWidth(), WidestTip());
}

// Behind another tray shown at start, the tray puts its measuring and
// layout off: whatever reads it first, it answers as a tray laid out as
// the calls came.
TEST(AboutTrayLater, TheFirstReaderLaysTheTrayOutAsItWouldHaveBeen)
{
    // Each row is one first action on a tray and whether its layout is still put off afterwards.
    // Resizing alone does not bring the layout about; asking for a measure, painting or sliding
    // does.
    const struct {
        const char* name;
        std::function<void(CAboutTray&)> read;
        bool stillPending;
    } readers[] = {
        {"nothing yet", [](CAboutTray&) {}, true},
        {"resized", [](CAboutTray& t) { t.MoveWindow(RECT{0, 0, 320, 140}); }, true},
        {"content extent", [](CAboutTray& t) { (void)t.GetContentRight(); }, false},
        {"scroll step", [](CAboutTray& t) { (void)t.GetScrollStep(); }, false},
        {"content rectangle", [](CAboutTray& t) { (void)t.GetContentRect(); }, false},
        {"tip width", [](CAboutTray& t) { (void)t.GetTipWidth(); }, false},
        {"paint",
         [](CAboutTray& t) {
             // UpdateWindow paints the invalidated tray at once, so the test needs no event loop.
             t.InvalidateRect(nullptr);
             t.UpdateWindow();
         },
         false},
        {"slide", [](CAboutTray& t) { t.SlideLeft(-1, nullptr); }, false},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        // The same action runs on both trays: one is measured and laid out straight after Create,
        // the other is told before Create to wait.
        CAboutTray eager, later;
        later.LayOutLater();
        ASSERT_TRUE(eager.Create(RECT{0, 0, 300, 140}, nullptr, 1));
        ASSERT_TRUE(later.Create(RECT{0, 0, 300, 140}, nullptr, 1));
        CDC dc;
        eager.MeasureTips(&dc);
        eager.RecalcLayout(CTray::kDirectLayout, 0, 0);
        EXPECT_TRUE(later.IsLayoutPending());
        r.read(eager);
        r.read(later);
        // Has to be checked before the tip width is read below, since that read itself settles a
        // layout still pending. From there on the first two rows are laid out as well.
        EXPECT_EQ(later.IsLayoutPending(), r.stillPending);
        EXPECT_EQ(later.GetTipWidth(), eager.GetTipWidth());
        EXPECT_FALSE(later.IsLayoutPending());
        EXPECT_TRUE(later.GetContentRect() == eager.GetContentRect());
        EXPECT_EQ(later.GetContentRight(), eager.GetContentRight());
        EXPECT_EQ(later.GetScrollStep(), eager.GetScrollStep());
        EXPECT_EQ(later.GetScrollOffset(), eager.GetScrollOffset());
        EXPECT_TRUE(Geometry(later.HelpButton()) == Geometry(eager.HelpButton()));
        EXPECT_EQ(later.HelpButton()->isHidden(), eager.HelpButton()->isHidden());
        EXPECT_TRUE(Geometry(later.WebLink()) == Geometry(eager.WebLink()));
        EXPECT_EQ(later.WebLink()->isHidden(), eager.WebLink()->isHidden());
        // Both are painted afresh, so that the images compared show the final state and not what
        // an earlier action left.
        for (CAboutTray* t : {&eager, &later}) {
            t->InvalidateRect(nullptr);
            t->UpdateWindow();
        }
        EXPECT_EQ(later.Surface(), eager.Surface());
    }
}

TEST_F(AboutTrayTest, ButtonsStandTopRightAndTheLinkBelowTheVersion)
{
    Make(900);
    ASSERT_NE(tray.HelpButton(), nullptr);
    EXPECT_EQ(tray.HelpButton()->text().toStdString(), "Help...");
    // The button is 100 by 22 and ends 20 short of the tray's right edge: 900 - 20 = 880. The
    // parentheses round the RECT keep the macro from splitting it at its commas.
    EXPECT_TRUE(Geometry(tray.HelpButton()) == (RECT{780, 0, 880, 22}));
    EXPECT_FALSE(tray.HelpButton()->isHidden());
    // Without banner information there is no Info button.
    EXPECT_TRUE(tray.InfoButton()->isHidden());
    ASSERT_NE(tray.WebLink(), nullptr);
    EXPECT_EQ(tray.WebLink()->x(), 72);
    EXPECT_EQ(tray.WebLink()->y(), 45);
    EXPECT_EQ(tray.WebLink()->height(), 20);
    EXPECT_EQ(tray.WebLink()->Url(), plat::LoadString(IDS_WEB_ADDRESS));
    EXPECT_EQ(tray.WebLink()->WindowText(), plat::LoadString(IDS_WEB_ADDRESS));
    EXPECT_EQ(tray.WebLink()->GetDlgCtrlID(), IDC_ABOUT_LINK);
    EXPECT_TRUE(tray.WebLink()->font().underline());
    EXPECT_FALSE(tray.WebLink()->IsTipActive());
    // Wide enough: nothing to scroll.
    EXPECT_EQ(tray.GetScrollStep(), 0);
    EXPECT_EQ(tray.GetContentRight(), 900);
}

TEST_F(AboutTrayTest, ANarrowTrayScrollsTheWholeOverflowInOneStep)
{
    Make(300);
    // The contents are 40 wider than the widest tip. Tips of 400, for example, would give 440, and
    // in a tray of 300 a scroll step of 140.
    const int content = tray.GetTipWidth() + 40;
    ASSERT_GT(content, 300);
    EXPECT_EQ(tray.GetContentRect().right, content);
    EXPECT_EQ(tray.GetContentRight(), content);
    EXPECT_EQ(tray.GetScrollStep(), content - 300);
    // The picture is made at the paint, at the content's width, and kept
    // only while a slide shows it as it stands.
    tray.SetSlideRunning(TRUE);
    tray.InvalidateRect(nullptr, FALSE);
    tray.UpdateWindow();
    EXPECT_EQ(tray.TrayBitmap().GetSize().cx, content);
    tray.SetSlideRunning(FALSE);
    tray.InvalidateRect(nullptr, FALSE);
    tray.UpdateWindow();
    EXPECT_TRUE(tray.TrayBitmap().IsNull());
}

TEST_F(AboutTrayTest, InfoButtonAppearsBelowHelpOnceTextIsSetAndKeepsItsPlaceThroughSlides)
{
    Make(300);
    // A label alone does not bring the button up; it stays hidden until there is a text to show.
    tray.SetInfoButtonLabel("Sponsor...");
    EXPECT_TRUE(tray.InfoButton()->isHidden());
    tray.SetInfoText("{\\rtf1 Sponsor text}");
    EXPECT_FALSE(tray.InfoButton()->isHidden());
    EXPECT_EQ(tray.InfoButton()->text().toStdString(), "Sponsor...");
    // Same column as Help, 300 - 20 - 100 = 180, and 5 below its bottom edge at 22.
    EXPECT_TRUE(Geometry(tray.InfoButton()) == (RECT{180, 27, 280, 49}));

    // Goes through a slide by hand: the start hides the buttons, SlideLeft changes the offset, and
    // ScrollContents moves the child windows by the same amount, negative for left. After it the
    // buttons are back at their old places.
    tray.OnBeginSlide();
    EXPECT_TRUE(tray.HelpButton()->isHidden());
    EXPECT_TRUE(tray.InfoButton()->isHidden());
    tray.SlideLeft(-1, nullptr);
    tray.ScrollContents(-tray.GetScrollStep());
    EXPECT_LT(tray.GetScrollOffset(), 0);
    EXPECT_FALSE(tray.HelpButton()->isHidden());
    EXPECT_FALSE(tray.InfoButton()->isHidden());
    EXPECT_TRUE(Geometry(tray.HelpButton()) == (RECT{180, 0, 280, 22}));
    EXPECT_TRUE(Geometry(tray.InfoButton()) == (RECT{180, 27, 280, 49}));
    // The link went with the contents.
    EXPECT_EQ(tray.WebLink()->x(), 72 + tray.GetScrollOffset());
}

TEST_F(AboutTrayTest, PaintFillsTheContentWithTheShadowColour)
{
    Make(900);
    tray.InvalidateRect(nullptr);
    tray.UpdateWindow();
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // Left of the text, below the version and beside the buttons.
    for (POINT p : {POINT{5, 5}, POINT{10, 130}, POINT{700, 100}})
        EXPECT_EQ(plat::FromQRgb(tray.Surface().pixel(p.x, p.y)), shadow) << p.x << "," << p.y;
}

// Slid past the end of its contents, the tray shows its own background in
// the whole strip they no longer cover (where the last paint left tips),
// and the picture, tips and all, everywhere else.
TEST_F(AboutTrayTest, PaintShowsTheBackgroundWhereTheContentsLeaveTheTray)
{
    Make(300);
    const int step = tray.GetScrollStep();
    ASSERT_GT(step, 4);
    const COLORREF background = tray.GetBackgroundColor();
    // Counts pure white pixels as the sign of tip text, in the columns from left up to but not
    // including right. It starts at row 65, where the link ends (45 + 20), so the link cannot add
    // to the count.
    const auto whiteIn = [&](int left, int right) {
        const QImage& surface = tray.Surface();
        int white = 0;
        for (int y = 65; y < 140; ++y)
            for (int x = left; x < right; ++x)
                white += plat::FromQRgb(surface.pixel(x, y)) == RGB(255, 255, 255);
        return white;
    };
    struct Case {
        int slides;  // slides to the left so far
        int shown;   // columns the contents cover from the left
    };
    // With a step of 100 the contents are 400 wide. One slide brings their right edge to 300,
    // still filling the tray; a second brings it to 200, which is 300 - step, and uncovers the
    // last 100 columns.
    const Case cases[] = {{0, 300}, {1, 300}, {2, 300 - step}};
    int slid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slides);
        // The count carries over between cases, so the third case adds one slide to the one
        // already made.
        for (; slid < c.slides; ++slid)
            tray.SlideLeft(-1, nullptr);
        tray.InvalidateRect(nullptr);
        tray.UpdateWindow();
        // The offset is not held at the end of the contents: the second slide moves a full step
        // again.
        EXPECT_EQ(tray.GetScrollOffset(), -c.slides * step);
        EXPECT_GT(whiteIn(0, c.shown), 0);
        const QImage& surface = tray.Surface();
        // ASSERT stops at the first wrong pixel instead of reporting thousands of them.
        for (int y = 0; y < 140; ++y)
            for (int x = c.shown; x < 300; ++x)
                ASSERT_EQ(plat::FromQRgb(surface.pixel(x, y)), background) << x << "," << y;
    }
}

TEST_F(AboutTrayTest, HelpOpensTheBuiltInPageAndInfoTheBannerText)
{
    Make(900);
    std::string title, text, shown;
    // The runner stays in place for both dialogs and overwrites the three strings each time, so
    // the checks on the help page must come before the banner dialog is opened.
    plat::ScopedModalRunner runner([&](QDialog& d) {
        // A cast to a reference throws std::bad_cast if another kind of dialog was opened, where a
        // pointer cast would give null.
        auto& help = dynamic_cast<CHelpDialog&>(d);
        title = help.windowTitle().toStdString();
        text = help.GetText();
        shown = help.TextControl()->document()->toPlainText().toStdString();
        return IDOK;
    });
    tray.OnHelp();
    EXPECT_EQ(title, "Chronovista Help");
    const plat::ResourceSpan page = plat::FindResource("HELPDOC", IDR_HELPDOC);
    ASSERT_FALSE(page.empty());
    // Built from pointer and size, so the comparison does not depend on a terminating zero in the
    // resource.
    EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(page.data), page.size));
    EXPECT_EQ(shown.rfind("Chronovista Quick Help", 0), 0u);
    for (const char* part : {"world map", "Clocks panel", "Time Difference panel", "Solar Data", "Lunar Data",
                             "Specific Date", "own city"})
        EXPECT_NE(shown.find(part), std::string::npos) << part;

    tray.m_strInfoDialogTitle = "About our sponsor";
    tray.SetInfoText("{\\rtf1\\ansi Made with \\b care\\b0 .}");
    // Sends the button's command to the tray instead of calling a handler, so the way from command
    // id to dialog is tested too.
    plat::SendMessage(&tray, WM_COMMAND, IDC_ABOUT_INFO, 0);
    EXPECT_EQ(title, "About our sponsor");
    // The RTF control words are gone from the plain text. The space after each one only ends it,
    // so no blank is left before the full stop.
    EXPECT_EQ(shown, "Made with care.");
}

// Notes the button's distances from the right and bottom edges, resizes the dialog and expects the
// same distances, while the text control takes up all the room within the margins.
TEST(HelpDialogTest, ResizingKeepsTheMarginsAndTheCloseButtonCorner)
{
    CHelpDialog dialog;
    dialog.SetText("plain words");
    RECT margins{};
    RECT text{}, close{};
    int closeRight = 0, closeBottom = 0;
    plat::ScopedModalRunner runner([&](QDialog& d) {
        margins = dialog.Margins();
        const QRect c0 = dialog.CloseButton()->geometry();
        closeRight = d.width() - (c0.x() + c0.width());
        closeBottom = d.height() - (c0.y() + c0.height());
        // Shown first because Qt holds back the resize event of a hidden widget until it is shown,
        // and the controls would not have moved yet.
        d.show();
        d.resize(600, 500);
        text = Geometry(dialog.TextControl());
        close = Geometry(dialog.CloseButton());
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.TextControl()->document()->toPlainText().toStdString(), "plain words");
    EXPECT_GT(margins.left, 0);
    EXPECT_TRUE(text == (RECT{margins.left, margins.top, 600 - margins.right, 500 - margins.bottom}));
    EXPECT_EQ(600 - close.right, closeRight);
    EXPECT_EQ(500 - close.bottom, closeBottom);
    // The button's width is given in dialog units, so the expected pixels come from the same
    // conversion and follow the dialog font.
    EXPECT_EQ(close.right - close.left, plat::DialogUnitsToPixelsX(50));
}

// SetText is not called at all here: the dialog must still open, with its default title, and
// DoModal must pass on the runner's IDCANCEL.
TEST(HelpDialogTest, AnEmptyTextLeavesTheControlEmpty)
{
    CHelpDialog dialog;
    plat::ScopedModalRunner runner([&](QDialog&) { return IDCANCEL; });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.TextControl()->document()->isEmpty());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Chronovista Help");
}

}  // namespace
