// The Clock Options dialog through the dialog runner: what it shows for a
// clock, what each control does to the face flags, the dial pictures and
// the swatch, the defaults, and what the Clocks tray does with the result.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "app/clocks/ClockOptionsDialog.h"
#include "app/clocks/ClocksTray.h"
#include "app/control/ChronovistaCtrl.h"
#include "app/widgets/TrayContainer.h"
#include "platform/base/winmath.h"
#include "platform/ui/dialogs/colordialog.h"
#include "platform/ui/dialogs/fontdialog.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/syscolors.h"
#include "tests/app/ClockTestSupport.h"
#include "tests/support/FakeNow.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

using clocktest::At;
using clocktest::ZonedCity;

// One runner for the options dialog and the choosers it opens: each kind
// gets its own script.
struct Script {
    // A script left empty answers IDCANCEL, as if the user had closed that dialog.
    std::function<int(CClockOptionsDialog&)> options;
    std::function<int(CFontDialog&)> font;
    std::function<int(CColorDialog&)> color;
    // Counts how often a chooser was opened, whatever the answer was.
    int fontRuns = 0, colorRuns = 0;

    // The returned function keeps a pointer to this Script, so the Script must outlive the runner.
    // The scripts are looked up at the moment a dialog opens, which lets a test replace one while
    // the options dialog is still running. A dialog of another kind fails the test and is
    // cancelled.
    plat::ModalRunner Runner()
    {
        return [this](QDialog& d) -> int {
            if (auto* o = dynamic_cast<CClockOptionsDialog*>(&d))
                return options ? options(*o) : IDCANCEL;
            if (auto* f = dynamic_cast<CFontDialog*>(&d)) {
                ++fontRuns;
                return font ? font(*f) : IDCANCEL;
            }
            if (auto* c = dynamic_cast<CColorDialog*>(&d)) {
                ++colorRuns;
                return color ? color(*c) : IDCANCEL;
            }
            ADD_FAILURE() << "Unexpected dialog " << d.windowTitle().toStdString();
            return IDCANCEL;
        };
    }
};

// A colour chooser's script: the user takes the colour and answers.
std::function<int(CColorDialog&)> Picks(COLORREF color, int answer = IDOK)
{
    // Both values are captured by copy because the script runs long after Picks has returned. The
    // colour is set even when the answer is IDCANCEL, so a test can show that a cancelled pick is
    // ignored.
    return [color, answer](CColorDialog& c) {
        c.SetCurrentColor(color);
        return answer;
    };
}

void Click(CClockOptionsDialog& dlg, int id)
{
    auto* b = dlg.GetDlgItemAs<QAbstractButton>(id);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

bool Checked(CClockOptionsDialog& dlg, int id) { return dlg.GetDlgItemAs<QAbstractButton>(id)->isChecked(); }

// A press on the dialog's own surface at a client point.
void PressAt(CClockOptionsDialog& dlg, POINT pt)
{
    // The point travels as two 16-bit halves, x in the low one and y in the high one, relative to
    // the surface.
    plat::SendMessage(dlg.Surface(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

COLORREF PixelAt(CClockOptionsDialog& dlg, POINT pt)
{
    // Paints what is still pending first; otherwise the pixel could come from before the last
    // change.
    dlg.Surface()->UpdateWindow();
    return plat::FromQRgb(dlg.Surface()->Surface().pixel(pt.x, pt.y));
}

// Turns a look into its stored form, so that two looks can be compared with a plain == over
// exactly what would be saved.
std::vector<BYTE> Bytes(const ClockFaceSettings& s)
{
    BYTE b[ClockFaceSettings::kSize];
    s.ToBytes(b);
    return std::vector<BYTE>(b, b + sizeof b);
}

std::vector<BYTE> LookOf(const CClock& clock)
{
    ClockFaceSettings s;
    clock.GetFace().GetSettings(&s);
    return Bytes(s);
}

// A clock with a stored look, as the tray makes it.
struct EditedClock {
    // Declared before the clock, which is handed its address, so the city is destroyed after the
    // clock.
    ZonedCity city{"Denver", -360};
    CClock clock;
    explicit EditedClock(DWORD flags, UINT bitmap = IDB_DIAL_LARGE, int diameter = DIAL_LARGE_DIAMETER)
    {
        clock.Create(nullptr, IDC_CLOCK, IDB_DIAL_LARGE, DIAL_LARGE_DIAMETER, CLOCKFACE_DEFAULT_FLAGS);
        clock.SetCity(&city.city);
        // Starting from the default leaves the font plain and both colours marked as not set, so a
        // test varies just the flags and the dial.
        ClockFaceSettings s = ClockFaceSettings::Default();
        s.dwFlags = flags;
        s.nFaceBitmapId = bitmap;
        s.nDiameter = diameter;
        clock.GetFace().ApplySettings(&s, TRUE);
    }
    // Fills the dialog as the tray does.
    void Open(CClockOptionsDialog& dlg, BOOL applyToAll = FALSE)
    {
        // Must run before DoModal, since the dialog sets up its controls from these values.
        dlg.m_bApplyToAll = applyToAll;
        dlg.SetPreviewCity(clock.GetCity());
        dlg.m_dwFlags = clock.GetFace().GetFlags();
        dlg.m_PreviewClock.GetFace().CopyFrom(clock.GetFace());
    }
};

class ClockOptionsDialogTest : public ::testing::Test {
protected:
    // 15:30 UTC, which is 9:30 in Denver at 360 minutes behind.
    testsupport::FakeNow now{At(2026, 6, 15, 15, 30).m_nTime};
    Script script;
};

// Runs inside DoModal: the script inspects the open dialog and answers OK, and the results are
// read once DoModal has returned. Each case gets a fresh clock and dialog.
TEST_F(ClockOptionsDialogTest, OpensOnWhatTheClockShowsAndOkWithoutChangesKeepsIt)
{
    struct Case {
        const char* what;
        // The flags combine 0x01 analog, 0x08 digital, 0x10 sunken, 0x20 home, 0x40 local and 0x80
        // seconds. So 0x98 is a sunken digital time with seconds, and 0xA1 an analog home clock
        // with seconds.
        DWORD flags;
        UINT bitmap;
        int diameter;
        BOOL applyToAll;
        bool digital, sunken, seconds;
        int faceId, faceDiameter;
        DWORD flagsAfterOk;
    };
    const Case cases[] = {
        {"large analog", 0x81, 171, 67, FALSE, false, true, true, 171, 67, 0x81},
        {"small analog, no seconds", 0x01, 173, 47, TRUE, false, true, false, 173, 47, 0x01},
        {"analog keeps a sunken bit of its own", 0x91, 171, 67, FALSE, false, true, true, 171, 67, 0x91},
        {"digital, sunken, seconds", 0x98, 173, 47, FALSE, true, true, true, 171, 67, 0x98},
        {"digital, flat, no seconds", 0x08, 171, 67, FALSE, true, false, false, 171, 67, 0x08},
        {"digital with both markers", 0xE8, 171, 67, TRUE, true, false, true, 171, 67, 0xE8},
        {"analog home clock", 0xA1, 173, 47, FALSE, false, true, true, 173, 47, 0xA1},
        {"neither form shows as digital", 0x00, 171, 67, FALSE, true, false, false, 171, 67, 0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditedClock edited(c.flags, c.bitmap, c.diameter);
        CClockOptionsDialog dlg;
        edited.Open(dlg, c.applyToAll);
        script.options = [&](CClockOptionsDialog& d) {
            EXPECT_EQ(Checked(d, IDC_CLOCKOPT_ANALOG), !c.digital);
            EXPECT_EQ(Checked(d, IDC_CLOCKOPT_DIGITAL), c.digital);
            // The box follows the 0x10 bit only for a digital clock. For an analog one it opens
            // ticked: 0x81 has no such bit, yet the box is on, and OK still returns 0x81.
            EXPECT_EQ(Checked(d, IDC_CLOCKOPT_SUNKEN), c.sunken);
            EXPECT_EQ(Checked(d, IDC_CLOCKOPT_SECONDS), c.seconds);
            EXPECT_EQ(Checked(d, IDC_CLOCKOPT_APPLY_ALL), c.applyToAll != FALSE);
            // A digital clock opens with the large dial whatever it has stored: the 0x98 case
            // holds 173 and 47 but shows 171 and 67.
            EXPECT_EQ(d.m_nFaceBitmapId, c.faceId);
            EXPECT_EQ(d.m_nDiameter, c.faceDiameter);
            EXPECT_EQ(d.m_nTimerId, kClockOptionsTimerId);
            // The preview shows the clock's own form.
            EXPECT_EQ(d.m_PreviewClock.GetFace().IsDigital(), c.digital);
            return IDOK;
        };
        plat::ScopedModalRunner runner(script.Runner());
        ASSERT_EQ(dlg.DoModal(), IDOK);
        // The flags come back as they went in, except that 0x00, with neither form, returns as
        // 0x08 because it was shown as digital.
        EXPECT_EQ(dlg.m_dwFlags, c.flagsAfterOk);
        const ClockFaceSettings chosen = dlg.ChosenSettings();
        EXPECT_EQ(chosen.nFaceBitmapId, static_cast<UINT>(c.faceId));
        EXPECT_EQ(chosen.nDiameter, c.faceDiameter);
        EXPECT_EQ(dlg.m_bApplyToAll, c.applyToAll);
        // Neither chooser was used, so neither colour counts as set by the user.
        EXPECT_FALSE(chosen.bTextColorSet);
        EXPECT_FALSE(chosen.bBackgroundSet);
        // The timer id is back to zero once the dialog has closed, so no tick is left behind.
        EXPECT_EQ(dlg.m_nTimerId, 0u);
    }
}

// Switching form exchanges 0x01 and 0x08 and leaves the seconds, the markers and the higher bits
// alone. From 0x81 a click on digital gives 0x80 + 0x10 + 0x08 = 0x98, the 0x10 coming from the
// box that an analog clock opens with ticked. Going back gives 0x91, so that bit then stays.
TEST_F(ClockOptionsDialogTest, EachControlChangesOnlyItsOwnFlags)
{
    struct Case {
        const char* what;
        DWORD start;
        // Clicked in this order. The order matters: unticking the border before choosing digital
        // leaves 0x81 unchanged at first and then yields 0x88, without the border.
        std::vector<int> clicks;
        DWORD flags;
    };
    const Case cases[] = {
        {"digital takes the sunken border", 0x81, {IDC_CLOCKOPT_DIGITAL}, 0x98},
        {"a flat digital time", 0x81, {IDC_CLOCKOPT_DIGITAL, IDC_CLOCKOPT_SUNKEN}, 0x88},
        {"sunken on an analog face waits for the digital time", 0x81, {IDC_CLOCKOPT_SUNKEN}, 0x81},
        {"... and shows there", 0x81, {IDC_CLOCKOPT_SUNKEN, IDC_CLOCKOPT_DIGITAL}, 0x88},
        {"back to analog keeps the digital time's border", 0x81, {IDC_CLOCKOPT_DIGITAL, IDC_CLOCKOPT_ANALOG}, 0x91},
        {"flat digital back to analog", 0x88, {IDC_CLOCKOPT_ANALOG}, 0x81},
        {"seconds off keeps the markers", 0xE1, {IDC_CLOCKOPT_SECONDS}, 0x61},
        {"seconds on again", 0x68, {IDC_CLOCKOPT_SECONDS}, 0xE8},
        {"bits above the low byte stay", 0x181, {IDC_CLOCKOPT_DIGITAL}, 0x198},
        {"apply-to-all is no face flag", 0x81, {IDC_CLOCKOPT_APPLY_ALL}, 0x81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditedClock edited(c.start);
        CClockOptionsDialog dlg;
        edited.Open(dlg);
        script.options = [&](CClockOptionsDialog& d) {
            for (int id : c.clicks)
                Click(d, id);
            // Read while the dialog is still open, which shows that a click changes the flags at
            // once and does not wait for OK.
            EXPECT_EQ(d.m_dwFlags, c.flags);
            // The preview face follows at once.
            EXPECT_EQ(d.m_PreviewClock.GetFace().GetFlags(), c.flags);
            return IDOK;
        };
        plat::ScopedModalRunner runner(script.Runner());
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.ChosenSettings().dwFlags, c.flags);
    }
}

TEST_F(ClockOptionsDialogTest, TheDialPicturesPickTheFaceOnlyForAnAnalogClock)
{
    struct Case {
        const char* what;
        DWORD flags;
        int control;
        // Marks the edges of the area that reacts: the large dial is 67 pixels wide, so offset 66
        // still hits and 67 misses. For the small one, 46 hits and 47 misses.
        POINT offset;  // from the control's top-left
        int faceId;
    };
    const Case cases[] = {
        {"large dial, corner", 0x01 | 0x80, IDC_CLOCKOPT_LARGE_FACE, {0, 0}, 171},
        {"large dial, last pixel", 0x81, IDC_CLOCKOPT_LARGE_FACE, {66, 66}, 171},
        {"beside the large dial", 0x81, IDC_CLOCKOPT_LARGE_FACE, {67, 20}, 173},
        {"small dial, corner", 0x81, IDC_CLOCKOPT_SMALL_FACE, {0, 0}, 173},
        {"small dial, last pixel", 0x81, IDC_CLOCKOPT_SMALL_FACE, {46, 46}, 173},
        {"below the small dial", 0x81, IDC_CLOCKOPT_SMALL_FACE, {20, 47}, 171},
        {"above the small dial", 0x81, IDC_CLOCKOPT_SMALL_FACE, {20, -1}, 171},
        {"digital: the large dial does nothing", 0x88, IDC_CLOCKOPT_LARGE_FACE, {30, 30}, 173},
        {"digital: the small dial does nothing", 0x88, IDC_CLOCKOPT_SMALL_FACE, {20, 20}, 171},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock starts with the other dial, so that a pick shows.
        const bool startSmall = c.control == IDC_CLOCKOPT_LARGE_FACE;
        // With the large picture under test the clock starts on 173 and 47, otherwise on 171 and
        // 67. A press that misses must leave that start as it is.
        EditedClock edited(c.flags, startSmall ? 173 : 171, startSmall ? 47 : 67);
        CClockOptionsDialog dlg;
        edited.Open(dlg);
        script.options = [&](CClockOptionsDialog& d) {
            // Opening a digital clock resets the dial to the large one, so a press on the large
            // picture could not show whether it was ignored. The detour through analog puts the
            // small dial in place first, and going back to digital keeps it, so 173 is what must
            // remain.
            if (c.flags & CLOCKFACE_DIGITAL) {
                // A digital clock starts with the large dial; the small one
                // is chosen first while the type is still analog.
                Click(d, IDC_CLOCKOPT_ANALOG);
                if (startSmall)
                    PressAt(d, Centre(d.ItemRect(IDC_CLOCKOPT_SMALL_FACE)));
                Click(d, IDC_CLOCKOPT_DIGITAL);
            }
            const RECT r = d.ItemRect(c.control);
            PressAt(d, POINT{r.left + c.offset.x, r.top + c.offset.y});
            EXPECT_EQ(d.m_nFaceBitmapId, c.faceId);
            EXPECT_EQ(d.m_nDiameter, c.faceId == 171 ? 67 : 47);
            // Skipped for a digital preview, which shows no dial to measure.
            if (!(c.flags & CLOCKFACE_DIGITAL)) {
                EXPECT_EQ(d.m_PreviewClock.GetFace().GetDiameter(), d.m_nDiameter);
            }
            return IDOK;
        };
        plat::ScopedModalRunner runner(script.Runner());
        ASSERT_EQ(dlg.DoModal(), IDOK);
        // Confirms that no press was taken for one on the swatch.
        EXPECT_EQ(script.colorRuns, 0);
    }
}

TEST_F(ClockOptionsDialogTest, TheSwatchAndTheFontChooserColourThePreviewAtOnce)
{
    EditedClock edited(0x81);
    CClockOptionsDialog dlg;
    edited.Open(dlg);
    const COLORREF teal = RGB(0, 128, 128);
    script.color = [&](CColorDialog& c) {
        // With no colour chosen yet, the chooser opens on the system's button shadow, the same
        // colour the swatch shows.
        EXPECT_EQ(plat::FromQColor(c.currentColor()), GetSysColor(COLOR_BTNSHADOW));
        c.SetCurrentColor(teal);
        return IDOK;
    };
    script.font = [&](CFontDialog& f) {
        EXPECT_EQ(plat::FaceName(f.m_lf), "Arial");
        EXPECT_EQ(f.m_crColor, GetSysColor(COLOR_WINDOWTEXT));
        // Style 2 is the bold one, as the weight check further down confirms.
        f.SelectStyle(2);
        f.SelectSize("20");
        f.SelectColor(RGB(255, 255, 0));
        return IDOK;
    };
    script.options = [&](CClockOptionsDialog& d) {
        const RECT swatch = d.ItemRect(IDC_CLOCKOPT_SWATCH);
        EXPECT_EQ(PixelAt(d, Centre(swatch)), GetSysColor(COLOR_BTNSHADOW));
        PressAt(d, Centre(swatch));
        // The chooser runs to its end inside the press, so its effects can be checked on the very
        // next line.
        EXPECT_EQ(script.colorRuns, 1);
        EXPECT_TRUE(d.m_bColorChanged);
        // The two changed marks are kept apart: picking a background does not count as a font
        // change.
        EXPECT_FALSE(d.m_bFontChanged);
        EXPECT_EQ(PixelAt(d, Centre(swatch)), teal);
        // The dial's corners show the background.
        const RECT face = d.m_PreviewClock.GetFaceRect();
        EXPECT_EQ(PixelAt(d, POINT{face.left, face.top}), teal);

        Click(d, IDC_CLOCKOPT_FONT);
        EXPECT_EQ(script.fontRuns, 1);
        EXPECT_TRUE(d.m_bFontChanged);
        EXPECT_EQ(d.m_PreviewClock.GetFace().GetFont().lfWeight, FW_BOLD);
        // The size is taken in tenths of a point at 96 dots per inch: 20 points are 200, and 200 *
        // 96 / 720 = 26.67, which MulDiv rounds to 27. The height is negative, so it means the
        // character height.
        EXPECT_EQ(d.m_PreviewClock.GetFace().GetFont().lfHeight, -MulDiv(200, 96, 720));
        EXPECT_EQ(d.m_PreviewClock.GetFace().GetTextColor(), RGB(255, 255, 0));

        // The swatch works with a digital time too, and a cancelled chooser
        // changes nothing.
        Click(d, IDC_CLOCKOPT_DIGITAL);
        // Replaces the colour script while the dialog is open; the next press already uses it. It
        // sets a colour and cancels, so the run count rises to 2 while the teal stays.
        script.color = Picks(RGB(1, 2, 3), IDCANCEL);
        PressAt(d, Centre(swatch));
        EXPECT_EQ(script.colorRuns, 2);
        EXPECT_EQ(d.m_PreviewClock.GetFace().GetBackgroundColor(), teal);
        return IDOK;
    };
    plat::ScopedModalRunner runner(script.Runner());
    ASSERT_EQ(dlg.DoModal(), IDOK);
    const ClockFaceSettings s = dlg.ChosenSettings();
    EXPECT_EQ(s.crBackground, teal);
    EXPECT_EQ(s.crText, RGB(255, 255, 0));
    EXPECT_TRUE(s.bTextColorSet);
    EXPECT_TRUE(s.bBackgroundSet);
    // The click on digital turned 0x81 into 0x98, and choosing colours and a font left the flags
    // alone.
    EXPECT_EQ(s.dwFlags, 0x98u);
}

TEST_F(ClockOptionsDialogTest, DefaultSettingsKeepTheMarkersAndTheFont)
{
    // Starts at 0xF8: digital, sunken, with seconds and both markers. The script takes the seconds
    // off, which leaves 0x78, so the defaults have to change the form and bring the seconds back.
    EditedClock edited(0xE8 | CLOCKFACE_SUNKEN);
    CClockOptionsDialog dlg;
    edited.Open(dlg, TRUE);
    script.color = Picks(RGB(10, 20, 30));
    script.font = [](CFontDialog& f) {
        f.SelectFace("Courier New");
        f.SelectColor(RGB(255, 0, 0));
        return IDOK;
    };
    script.options = [&](CClockOptionsDialog& d) {
        Click(d, IDC_CLOCKOPT_SECONDS);
        Click(d, IDC_CLOCKOPT_FONT);
        PressAt(d, Centre(d.ItemRect(IDC_CLOCKOPT_SWATCH)));
        // Comes after the other clicks so that there is a changed font, text colour, background
        // and seconds setting to undo.
        Click(d, IDC_CLOCKOPT_DEFAULTS);
        EXPECT_TRUE(Checked(d, IDC_CLOCKOPT_ANALOG));
        EXPECT_TRUE(Checked(d, IDC_CLOCKOPT_SUNKEN));
        EXPECT_TRUE(Checked(d, IDC_CLOCKOPT_SECONDS));
        EXPECT_FALSE(Checked(d, IDC_CLOCKOPT_APPLY_ALL));
        EXPECT_TRUE(d.m_PreviewClock.GetFace().IsAnalog());
        const RECT swatch = d.ItemRect(IDC_CLOCKOPT_SWATCH);
        EXPECT_EQ(PixelAt(d, Centre(swatch)), GetSysColor(COLOR_BTNSHADOW));
        return IDOK;
    };
    plat::ScopedModalRunner runner(script.Runner());
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The form and the seconds return to 0x81 while the markers 0x20 and 0x40 stay, giving 0xE1.
    EXPECT_EQ(dlg.m_dwFlags, 0x81u | CLOCKFACE_HOME | CLOCKFACE_LOCAL);
    EXPECT_EQ(dlg.m_nFaceBitmapId, 171);
    EXPECT_EQ(dlg.m_nDiameter, 67);
    EXPECT_FALSE(dlg.m_bApplyToAll);
    // Cleared along with the colours, so the choosers used before the defaults no longer count.
    EXPECT_FALSE(dlg.m_bFontChanged);
    EXPECT_FALSE(dlg.m_bColorChanged);
    const ClockFaceSettings s = dlg.ChosenSettings();
    EXPECT_EQ(s.crText, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(s.crBackground, GetSysColor(COLOR_BTNSHADOW));
    // The typeface survives the defaults although the text colour picked in the same chooser does
    // not.
    EXPECT_EQ(plat::FaceName(s.lfFont), "Courier New");
}

TEST_F(ClockOptionsDialogTest, ATickShowsTheCitysTimeInThePreview)
{
    EditedClock edited(0x88);
    CClockOptionsDialog dlg;
    edited.Open(dlg);
    script.options = [&](CClockOptionsDialog& d) {
        // Denver is six hours behind UTC.
        EXPECT_EQ(d.m_PreviewClock.GetFace().GetTime().GetAsSystemTime().wHour, 9);
        // The clock has to move before the message is sent, because the tick reads the current
        // time. Sending WM_TIMER directly spares the test a real wait: 9:30 becomes 10:30.
        now.AdvanceSeconds(3600);
        plat::SendMessage(d.Surface(), WM_TIMER, kClockOptionsTimerId, 0);
        EXPECT_EQ(d.m_PreviewClock.GetFace().GetTime().GetAsSystemTime().wHour, 10);
        return IDCANCEL;
    };
    plat::ScopedModalRunner runner(script.Runner());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// A preview that shrinks (a smaller font, the seconds left out, back to a
// dial) leaves none of its larger self on the dialog.
TEST_F(ClockOptionsDialogTest, APreviewThatShrinksLeavesNothingOfItsLargerSelf)
{
    EditedClock edited(0x98);
    CClockOptionsDialog dlg;
    edited.Open(dlg);
    // Captured by reference, so the same font script gives 150 points on its first run and 8 on
    // its second.
    std::string size = "150";
    script.font = [&](CFontDialog& f) {
        f.SelectSize(size);
        return IDOK;
    };
    script.options = [&](CClockOptionsDialog& d) {
        const RECT area = d.ItemRect(IDC_CLOCKOPT_PREVIEW);
        Click(d, IDC_CLOCKOPT_FONT);
        const RECT large = d.m_PreviewClock.GetRect();
        // Below the area, where only the large preview reached.
        const POINT below{(large.left + large.right) / 2, large.bottom - 2};
        // The point must lie well outside the preview's own area; otherwise repainting that area
        // alone would pass the test.
        EXPECT_GT(below.y, area.bottom + 8);
        EXPECT_EQ(PixelAt(d, below), GetSysColor(COLOR_BTNSHADOW));

        size = "8";
        Click(d, IDC_CLOCKOPT_FONT);
        const RECT small = d.m_PreviewClock.GetRect();
        // Makes sure the small preview does not reach the point, so what is painted there must be
        // the dialog itself.
        EXPECT_LT(small.bottom + 4, below.y);
        // The dialog's own face colour has to be back where the large preview's background was.
        EXPECT_EQ(PixelAt(d, below), GetSysColor(COLOR_BTNFACE));
        return IDCANCEL;
    };
    plat::ScopedModalRunner runner(script.Runner());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// --- What the Clocks tray does with it ------------------------------------

class ClockOptionsInTrayTest : public ::testing::Test {
protected:
    ClockOptionsInTrayTest() : a("Tokyo", 540), b("London", 60), c("Denver", -360)
    {
        // Set before the clocks are added, so that they are made with the large analog dial.
        tray.SetNewClockLook(CLOCKFACE_DEFAULT_FLAGS, 171, 67);
        // Three slots of 100 are wider than the 250-pixel tray, but a point 10 pixels into the
        // third, at 210, still lies inside it.
        tray.SetSlotWidth(100);
        EXPECT_TRUE(tray.Create(RECT{0, 0, 250, 160}, nullptr, 1));
        for (ZonedCity* z : {&a, &b, &c})
            tray.AddClock(&z->city, nullptr, -1);
        // Marks clock 0 as home and clock 2 as local, so their flags become 0xA1 and 0xC1 while
        // clock 1 keeps 0x81.
        tray.UpdateMarkers(0, 2);
    }
    // Opens the options of the clock in the slot.
    void OpenOptions(int slot)
    {
        // The command below names no clock; the tray works on the one found by this lookup, so it
        // has to come first.
        ASSERT_NE(tray.ClockFromPoint(slot * tray.GetSlotWidth() + 10, 10), nullptr);
        plat::ScopedModalRunner runner(script.Runner());
        plat::SendMessage(&tray, WM_COMMAND, ID_CLOCK_OPTIONS, 0);
    }
    // Takes a snapshot of the stored form of every clock in slot order, for comparing before and
    // after.
    std::vector<std::vector<BYTE>> Looks() const
    {
        std::vector<std::vector<BYTE>> out;
        for (int i = 0; i < tray.GetClockCount(); ++i)
            out.push_back(LookOf(*tray.GetClock(i)));
        return out;
    }

    testsupport::FakeNow now{At(2026, 6, 15, 3, 0).m_nTime};
    // Declared before the tray, which holds clocks made from the addresses of these cities, so the
    // tray is destroyed first.
    ZonedCity a, b, c;
    CClocksTray tray;
    Script script;
};

TEST_F(ClockOptionsInTrayTest, CancelAfterConfirmedChoosersLeavesTheClocksAlone)
{
    const auto before = Looks();
    script.font = [](CFontDialog& f) {
        f.SelectSize("28");
        return IDOK;
    };
    script.color = Picks(RGB(200, 0, 0));
    script.options = [](CClockOptionsDialog& d) {
        // Slot 1 was clicked, so the preview must show the second city added.
        EXPECT_EQ(d.m_PreviewClock.GetCity()->GetName(), "London");
        Click(d, IDC_CLOCKOPT_DIGITAL);
        Click(d, IDC_CLOCKOPT_FONT);
        PressAt(d, Centre(d.ItemRect(IDC_CLOCKOPT_SWATCH)));
        Click(d, IDC_CLOCKOPT_APPLY_ALL);
        return IDCANCEL;
    };
    OpenOptions(1);
    // Both choosers really ran and were confirmed; without this, unchanged clocks would say
    // little.
    EXPECT_EQ(script.fontRuns, 1);
    EXPECT_EQ(script.colorRuns, 1);
    EXPECT_EQ(Looks(), before);
    // Ticking the box is forgotten too when the dialog is cancelled.
    EXPECT_FALSE(tray.GetChangeAll());
}

TEST_F(ClockOptionsInTrayTest, OkChangesTheClickedClockOnlyAndKeepsItsMarker)
{
    script.options = [](CClockOptionsDialog& d) {
        EXPECT_EQ(d.m_dwFlags, 0xC1u);
        Click(d, IDC_CLOCKOPT_DIGITAL);
        return IDOK;
    };
    const auto before = Looks();
    OpenOptions(2);
    // 0xC1 loses the analog bit and gains digital and sunken: 0x80 + 0x40 + 0x10 + 0x08 = 0xD8.
    // The local marker stays.
    EXPECT_EQ(tray.GetClock(2)->GetFace().GetFlags(), 0xD8u);
    EXPECT_EQ(LookOf(*tray.GetClock(0)), before[0]);
    EXPECT_EQ(LookOf(*tray.GetClock(1)), before[1]);
    EXPECT_FALSE(tray.GetChangeAll());
}

TEST_F(ClockOptionsInTrayTest, OkWithChangeAllReachesEveryClockAndIsRemembered)
{
    script.color = Picks(RGB(0, 0, 128));
    script.options = [](CClockOptionsDialog& d) {
        EXPECT_FALSE(Checked(d, IDC_CLOCKOPT_APPLY_ALL));
        Click(d, IDC_CLOCKOPT_DIGITAL);
        Click(d, IDC_CLOCKOPT_SECONDS);
        PressAt(d, Centre(d.ItemRect(IDC_CLOCKOPT_SWATCH)));
        Click(d, IDC_CLOCKOPT_APPLY_ALL);
        return IDOK;
    };
    OpenOptions(1);
    EXPECT_TRUE(tray.GetChangeAll());
    // The edited clock goes from 0x81 to 0x98 and, without seconds, to 0x18. The others take that
    // look but keep their own markers, giving 0x38 for the home clock and 0x58 for the local one.
    const DWORD expected[] = {0x18 | CLOCKFACE_HOME, 0x18, 0x18 | CLOCKFACE_LOCAL};
    for (int i = 0; i < 3; ++i) {
        const CClockFace& face = tray.GetClock(i)->GetFace();
        EXPECT_EQ(face.GetFlags(), expected[i]) << i;
        EXPECT_EQ(face.GetBackgroundColor(), RGB(0, 0, 128)) << i;
        EXPECT_TRUE(face.IsBackgroundSet()) << i;
        // The font chooser was not opened, so no clock may claim a text colour of its own.
        EXPECT_FALSE(face.IsTextColorSet()) << i;
    }
    // Read again after the change, as the new look may need another width; the third clock must
    // sit exactly two slots in.
    const int slot = tray.GetSlotWidth();
    EXPECT_EQ(tray.GetClock(2)->GetRect().left, 2 * slot);
    EXPECT_EQ(tray.GetScrollOffset(), 0);

    // The next run opens with "change all" on; confirmed without the
    // colour chooser the clock gets the system colour back.
    script.options = [](CClockOptionsDialog& d) {
        EXPECT_TRUE(Checked(d, IDC_CLOCKOPT_APPLY_ALL));
        EXPECT_EQ(d.m_PreviewClock.GetFace().GetBackgroundColor(), RGB(0, 0, 128));
        // Unticks the box, so this OK reaches clock 0 alone and clock 1 keeps the blue background.
        Click(d, IDC_CLOCKOPT_APPLY_ALL);
        return IDOK;
    };
    OpenOptions(0);
    EXPECT_FALSE(tray.GetChangeAll());
    EXPECT_EQ(tray.GetClock(0)->GetFace().GetBackgroundColor(), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_FALSE(tray.GetClock(0)->GetFace().IsBackgroundSet());
    EXPECT_EQ(tray.GetClock(1)->GetFace().GetBackgroundColor(), RGB(0, 0, 128));
}

// --- Kept across a restart ------------------------------------------------

class Parent : public CWnd {};

TEST(ClockOptionsKept, TheLookChosenReadsBackIdenticalAfterARestart)
{
    // Declared before the control, so it is still in place when the control is destroyed and
    // saves.
    testsupport::ScopedXdgDirs dirs;
    testsupport::FakeNow now;
    Parent parent;
    parent.Create(RECT{0, 0, 800, 600});
    auto ctrl = std::make_unique<CChronovistaCtrl>();
    ASSERT_TRUE(ctrl->Create(RECT{0, 0, 800, 600}, &parent, 1001));
    auto* tray = dynamic_cast<CClocksTray*>(ctrl->GetTrayContainer()->GetTray(0));
    ASSERT_NE(tray, nullptr);
    // Clock 2 is edited and clock 3 serves as the untouched one, so there must be at least four.
    ASSERT_GT(tray->GetClockCount(), 3);

    Script script;
    script.font = [](CFontDialog& f) {
        f.SelectFace("Courier New");
        f.SelectStyle(1);
        // Far taller than a stored look may be: it is held to the limit.
        f.SelectSize("300");
        f.SelectColor(RGB(0, 128, 0));
        return IDOK;
    };
    script.color = Picks(RGB(250, 240, 230));
    script.options = [](CClockOptionsDialog& d) {
        Click(d, IDC_CLOCKOPT_DIGITAL);
        Click(d, IDC_CLOCKOPT_SUNKEN);
        Click(d, IDC_CLOCKOPT_FONT);
        PressAt(d, Centre(d.ItemRect(IDC_CLOCKOPT_SWATCH)));
        return IDOK;
    };
    // Selects the third clock for the command that follows.
    ASSERT_NE(tray->ClockFromPoint(2 * tray->GetSlotWidth() + 5, 5), nullptr);
    {
        plat::ScopedModalRunner runner(script.Runner());
        tray->OnCommand(ID_CLOCK_OPTIONS);
    }
    const auto chosen = LookOf(*tray->GetClock(2));
    ClockFaceSettings s;
    tray->GetClock(2)->GetFace().GetSettings(&s);
    // The markers are masked out because they depend on which clocks are home and local, not on
    // the dialog. What remains is digital with seconds and, after the click on the border box, no
    // 0x10.
    EXPECT_EQ(s.dwFlags & ~CLOCKFACE_MARKERS, 0x88u);
    // 300 points would be 3000 * 96 / 720 = 400 pixels. Parse refuses a height beyond the limit,
    // so an unlimited one would cost the clock its stored look at the next start.
    EXPECT_EQ(s.lfFont.lfHeight, -ClockFaceSettings::kMaxFontHeight);
    EXPECT_EQ(plat::FaceName(s.lfFont), "Courier New");
    const auto others = LookOf(*tray->GetClock(3));

    // The old control must be gone before the new one is made. Assigning straight over it would
    // construct the second control first, before the save. The tray pointer is invalid from here
    // until it is fetched again.
    ctrl.reset();  // saves
    ctrl = std::make_unique<CChronovistaCtrl>();
    ASSERT_TRUE(ctrl->Create(RECT{0, 0, 800, 600}, &parent, 1001));
    tray = dynamic_cast<CClocksTray*>(ctrl->GetTrayContainer()->GetTray(0));
    ASSERT_NE(tray, nullptr);
    // Compares the complete stored form, so the font, both colours, their set marks and the
    // markers must all come back unchanged.
    EXPECT_EQ(LookOf(*tray->GetClock(2)), chosen);
    EXPECT_EQ(LookOf(*tray->GetClock(3)), others);
}

}  // namespace
