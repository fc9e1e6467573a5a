/*
 * Checks the geometry, drawing, measuring and settings of a clock face by painting it on an
 * in-memory canvas and reading pixels back. A face is created, laid out with SetRect, given a time
 * and then drawn; a digital face is measured with CalcSize before it is laid out, because its size
 * depends on font, locale and flags. The canvas starts out red, so red beside a face means that
 * nothing was painted there, though the dial's rim is red too. Marker and sign pictures are
 * compared with the cells of the strip bitmap they come from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <QLocale>

#include "app/clocks/ClockFace.h"
#include "platform/ui/gdi/dib.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/locale/nls.h"
#include "tests/app/ClockTestSupport.h"

namespace {

using clocktest::At;
using clocktest::Canvas;

constexpr COLORREF kBlack = RGB(0, 0, 0);
// This colour marks the transparent pixels of the strip bitmap. One test also fills the canvas
// with it, to tell unpainted pixels from the red rim.
constexpr COLORREF kKey = RGB(255, 0, 255);

// An analog face of the dial, laid out at (left, top).
void MakeAnalog(CClockFace& face, UINT dial, int diameter, DWORD flags, int left = 0, int top = 0)
{
    // A failed ASSERT_TRUE leaves this helper only, so the test that called it goes on with a face
    // that has not been laid out.
    ASSERT_TRUE(face.Create(nullptr, 0, dial, diameter, flags));
    ASSERT_TRUE(face.HasFaceBitmap());
    face.SetRect(RECT{left, top, left + diameter, top + diameter});
}

// Whether the non-key pixels of a strip cell appear at (x, y), rows
// [rowFrom, rowTo) of the cell only.
bool CellShownAt(const Canvas& c, int cell, int x, int y, int rowFrom = 0, int rowTo = 16)
{
    // The strip holds its cells side by side, 16 pixels wide each, so column k of cell 3 is at x =
    // 48 + k.
    const QImage strip = plat::LoadBitmap(129);
    for (int r = rowFrom; r < rowTo; ++r)
        for (int k = 0; k < 16; ++k) {
            const COLORREF p = plat::FromQRgb(strip.pixel(cell * 16 + k, r));
            // Key-coloured pixels are skipped, since whatever lies behind the cell shows through
            // there.
            if (p != kKey && c.At(x + k, y + r) != p)
                return false;
        }
    return true;
}

TEST(ClockFace, HandTableHoldsTheStoredSamples)
{
    const CClockFace::HandPoint* t = CClockFace::HandTable();
    // Position k stands for 6k degrees clockwise from twelve, with y growing downwards and a
    // radius of about 8000. Position 5 is 30 degrees: x is 8000 * 0.5, stored as 3999, and y is
    // -8000 * 0.866 = -6928. The entries mix 7999 with 8000, so the exact numbers are checked and
    // not a formula.
    struct Case {
        int k, x, y;
    } cases[] = {
        {0, 0, -7999}, {15, 8000, 0}, {30, 0, 7999}, {45, -7999, 0}, {5, 3999, -6928},
        {10, 6928, -4000}, {1, 836, -7956},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t[c.k].x, c.x) << c.k;
        EXPECT_EQ(t[c.k].y, c.y) << c.k;
    }
}

TEST(ClockFace, MinuteHandAtTheQuarters)
{
    // 67-pixel dial: centre 33, hand radius 31.
    struct Case {
        // The uneven lengths fit the 7999 and 8000 of the hand table with fractions cut off. For a
        // hand of 27 pixels, 27 * 7999 / 8000 gives 26 and puts the tip at 33 - 26 = 7, while the
        // 8000 at position 15 gives the full 27 and a tip at 60.
        int position;
        POINT tip, tail, side;
    } cases[] = {
        {0, {33, 7}, {33, 38}, {1, 0}},
        {15, {60, 33}, {28, 33}, {0, 0}},
        {30, {33, 59}, {33, 28}, {0, 0}},
        {45, {7, 33}, {39, 33}, {0, 0}},
    };
    for (const Case& c : cases) {
        const auto g = CClockFace::Hand(c.position, CLOCKHAND_MINUTE, 31, 33);
        EXPECT_EQ(g.tip.x, c.tip.x) << c.position;
        EXPECT_EQ(g.tip.y, c.tip.y) << c.position;
        EXPECT_EQ(g.tail.x, c.tail.x) << c.position;
        EXPECT_EQ(g.tail.y, c.tail.y) << c.position;
        EXPECT_EQ(g.side.x, c.side.x) << c.position;
        EXPECT_EQ(g.side.y, c.side.y) << c.position;
    }
    // The hour hand at twelve: tip 19 above the centre (20 with the plain
    // formula), side offset 2.
    const auto hour = CClockFace::Hand(0, CLOCKHAND_HOUR, 31, 33);
    EXPECT_EQ(hour.tip.y, 14);
    EXPECT_EQ(hour.side.x, 2);
    // An hour is five positions and every twelve minutes add one: 15:59 gives 3 * 5 + 59 / 12 = 15
    // + 4 = 19. The last minute of the half day gives 59, so the result stays within the sixty
    // positions.
    EXPECT_EQ(CClockFace::HourHandPosition(15, 59), 19);
    EXPECT_EQ(CClockFace::HourHandPosition(12, 0), 0);
    EXPECT_EQ(CClockFace::HourHandPosition(23, 59), 59);
}

TEST(ClockFace, DrawnMinuteHandPointsAtItsQuarter)
{
    // Points 13 pixels from the centre in the four directions.
    const POINT probe[4] = {{33, 20}, {46, 33}, {33, 46}, {20, 33}};
    // The hours keep the hour hand away from the four probes, which it is long enough to reach: at
    // 7:15 it stands at position 36 and at 4:45 at position 23, while the probes lie at 0, 15, 30
    // and 45.
    struct Case {
        int hour, minute, quarter;
    } cases[] = {{2, 0, 0}, {7, 15, 1}, {10, 30, 2}, {4, 45, 3}};
    for (const Case& c : cases) {
        CClockFace face;
        MakeAnalog(face, 171, 67, CLOCKFACE_ANALOG, 10, 5);
        face.SetTime(At(2026, 6, 15, c.hour, c.minute));
        Canvas canvas(90, 80);
        face.Draw(&canvas.dc);
        for (int q = 0; q < 4; ++q) {
            // The hand is a thin kite outline: look across it.
            bool black = false;
            for (int d = -1; d <= 1; ++d) {
                // Quarters 0 and 2 are upright hands, so the probe moves sideways; quarters 1 and
                // 3 lie flat, so it moves up and down.
                const int x = 10 + probe[q].x + (q % 2 == 0 ? d : 0);
                const int y = 5 + probe[q].y + (q % 2 == 1 ? d : 0);
                black = black || canvas.At(x, y) == kBlack;
            }
            EXPECT_EQ(black, q == c.quarter) << c.hour << ":" << c.minute << " quarter " << q;
        }
        // Outside the face nothing is touched.
        EXPECT_EQ(canvas.At(9, 5), RGB(255, 0, 0));
        // The face covers 10 to 76 across and 5 to 71 down, so (77, 72) is the first pixel beyond
        // its lower right corner.
        EXPECT_EQ(canvas.At(77, 72), RGB(255, 0, 0));
    }
}

TEST(ClockFace, MorningAndAfternoonSigns)
{
    // The cases are the two ends of each half day: hours 0 to 11 show cell 2, and 12 to 23 show
    // cell 3.
    struct Case {
        int hour;
        int cell;
    } cases[] = {{0, 2}, {11, 2}, {12, 3}, {23, 3}};
    for (const Case& c : cases) {
        CClockFace face;
        MakeAnalog(face, 171, 67, CLOCKFACE_ANALOG);
        face.SetTime(At(2026, 6, 15, c.hour, 0));
        Canvas canvas(67, 67);
        face.Draw(&canvas.dc);
        // Sign column 25, row 41; the hands point up, so only their short
        // tails come near.
        EXPECT_TRUE(CellShownAt(canvas, c.cell, 25, 41)) << c.hour;
    }
    CClockFace small;
    // The smaller dial has its own place for the sign, column 15 and row 26.
    MakeAnalog(small, 173, 47, CLOCKFACE_ANALOG);
    small.SetTime(At(2026, 6, 15, 12, 0));
    Canvas canvas(47, 47);
    small.Draw(&canvas.dc);
    EXPECT_TRUE(CellShownAt(canvas, 3, 15, 26));
}

TEST(ClockFace, MarkersOfAnAnalogFace)
{
    // A single marker is centred: 16 pixels from column 26 on a dial 67 wide. Two stand side by
    // side, from 17 to 32 and from 33 to 48, with the home marker on the left.
    struct Case {
        DWORD markers;
        int homeX, localX;  // -1: not shown
    } cases[] = {
        {CLOCKFACE_HOME, 26, -1},
        {CLOCKFACE_LOCAL, -1, 26},
        {CLOCKFACE_HOME | CLOCKFACE_LOCAL, 17, 33},
    };
    for (const Case& c : cases) {
        CClockFace face;
        MakeAnalog(face, 171, 67, CLOCKFACE_ANALOG | c.markers);
        face.SetTime(At(2026, 6, 15, 9, 15));  // hands well below the marker row
        Canvas canvas(67, 67);
        face.Draw(&canvas.dc);
        if (c.homeX >= 0) {
            // Only the upper half of the cell is compared, rows 16 to 23 of the face, which keeps
            // clear of the hands near row 33.
            EXPECT_TRUE(CellShownAt(canvas, 0, c.homeX, 16, 0, 8));
        }
        if (c.localX >= 0) {
            EXPECT_TRUE(CellShownAt(canvas, 1, c.localX, 16, 0, 8));
        }
    }
}

TEST(ClockFace, DigitalFaceMeasuresAndDrawsBelowItsMarkerStrip)
{
    CClockFace flat;
    ASSERT_TRUE(flat.Create(nullptr, 0, 171, 67, CLOCKFACE_DIGITAL | CLOCKFACE_SECONDS));
    Canvas measure(1, 1);
    RECT rc;
    flat.CalcSize(&measure.dc, &rc);
    EXPECT_EQ(rc.left, 0);
    // The measured rectangle starts at 16 because the marker strip lies above it, so the face's
    // height is bottom minus top and not bottom.
    EXPECT_EQ(rc.top, 16);
    EXPECT_GT(rc.right, 40);
    EXPECT_GT(rc.bottom, 16);

    CClockFace sunken;
    ASSERT_TRUE(sunken.Create(nullptr, 0, 171, 67, CLOCKFACE_DIGITAL | CLOCKFACE_SECONDS | CLOCKFACE_SUNKEN));
    RECT rs;
    sunken.CalcSize(&measure.dc, &rs);
    // The sunken edge adds 10 pixels to the width and 6 to the height.
    EXPECT_EQ(rs.right - rs.left, rc.right - rc.left + 10);
    EXPECT_EQ(rs.bottom - rs.top, rc.bottom - rc.top + 6);

    CClockFace noSeconds;
    ASSERT_TRUE(noSeconds.Create(nullptr, 0, 171, 67, CLOCKFACE_DIGITAL));
    RECT rn;
    noSeconds.CalcSize(&measure.dc, &rn);
    EXPECT_LT(rn.right, rc.right);

    // Laid out at (20, 30): the markers go in the 16 rows above the face.
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    flat.SetRect(RECT{20, 30, 20 + w, 30 + h});
    flat.SetFlags(CLOCKFACE_HOME | CLOCKFACE_LOCAL);
    flat.SetTime(At(2026, 6, 15, 10, 9, 8));
    Canvas canvas(20 + w + 5, 30 + h + 5);
    flat.Draw(&canvas.dc);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    EXPECT_EQ(canvas.At(20, 30), shadow);  // background colour, top-left of the face
    EXPECT_EQ(canvas.At(20, 14), shadow);  // strip corner
    EXPECT_EQ(canvas.At(19, 30), RGB(255, 0, 0));
    // The strip takes the 16 rows from 14 to 29 above a face at 30, so row 13 must be untouched.
    EXPECT_EQ(canvas.At(20, 13), RGB(255, 0, 0));
    // This is the left edge of one centred cell. The pair is moved 8 pixels to either side of it,
    // so the two cells touch at the middle: for a width of 80, x is 52 and the cells start at 44
    // and 60.
    const int x = 20 + w / 2 - 8;
    // A digital face takes its markers from cells 15 and 16, an analog one from cells 0 and 1.
    EXPECT_TRUE(CellShownAt(canvas, 15, x - 8, 14));
    EXPECT_TRUE(CellShownAt(canvas, 16, x + 8, 14));
}

// A digital face is measured once, at whatever time it holds, and then shows
// every time of the day in that frame: no later text may be wider.
TEST(ClockFace, DigitalFaceIsMeasuredWideEnoughForEveryTime)
{
    struct Case {
        const char* font;
        QLocale locale;
        DWORD flags;
        int measuredAt[3];  // hour, minute, second held when measured
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    // DejaVu Sans draws "AM" wider than "PM"; D050000L has digits of
    // different widths and draws "PM" wider.
    const Case cases[] = {
        {"Arial", us, CLOCKFACE_DIGITAL, {9, 59, 0}},
        {"Arial", us, CLOCKFACE_DIGITAL | CLOCKFACE_SECONDS, {9, 59, 59}},
        {"Arial", us, CLOCKFACE_DIGITAL | CLOCKFACE_SECONDS | CLOCKFACE_SUNKEN, {21, 59, 59}},
        {"Arial", uk, CLOCKFACE_DIGITAL | CLOCKFACE_SECONDS, {9, 59, 59}},
        {"DejaVu Sans", us, CLOCKFACE_DIGITAL, {13, 0, 0}},
        {"DejaVu Sans", uk, CLOCKFACE_DIGITAL | CLOCKFACE_SECONDS, {1, 11, 11}},
        {"D050000L", us, CLOCKFACE_DIGITAL, {1, 11, 0}},
        {"D050000L", us, CLOCKFACE_DIGITAL | CLOCKFACE_SECONDS, {11, 11, 11}},
        {"D050000L", uk, CLOCKFACE_DIGITAL, {11, 11, 0}},
    };
    const QLocale old;
    Canvas canvas(1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + c.locale.name().toStdString() + " flags " + std::to_string(c.flags));
        QLocale::setDefault(c.locale);
        LOGFONTA lf{};
        lf.lfHeight = -18;
        lf.lfWeight = FW_NORMAL;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", c.font);
        CClockFace face;
        ASSERT_TRUE(face.Create(nullptr, 0, 171, 67, c.flags));
        face.SetFont(lf);
        face.SetTime(At(2027, 1, 5, c.measuredAt[0], c.measuredAt[1], c.measuredAt[2]));
        RECT rc;
        face.CalcSize(&canvas.dc, &rc);
        // The sunken edge uses up 10 pixels of the measured width, so that much is taken off
        // before texts are compared with the room left.
        const int frame = (c.flags & CLOCKFACE_SUNKEN) ? 10 : 0;
        const int room = rc.right - rc.left - frame;

        // The canvas gets the same font as the face; with another one the widths below would say
        // nothing about the face.
        const CFont oldFont = canvas.dc.SelectObject(CFont(lf));
        const DWORD format = (c.flags & CLOCKFACE_SECONDS) ? 0 : TIME_NOSECONDS;
        int widest = 0;
        // One number serves as minute and second, giving 24 * 12 = 288 texts per case. Values such
        // as 11 and 44 repeat a digit, which brings out the widest digit in fonts where the widths
        // differ.
        for (WORD hour = 0; hour < 24; ++hour)
            for (const WORD m : {0, 11, 22, 33, 44, 55, 6, 17, 28, 39, 48, 59}) {
                const SYSTEMTIME st = At(2027, 1, 5, hour, m, m).GetAsSystemTime();
                const std::string text = plat::GetTimeFormat(LOCALE_USER_DEFAULT, format, st);
                RECT t{0, 0, 0, 0};
                // DT_CALCRECT measures without drawing and leaves the width in t.right, as the
                // rectangle starts at 0.
                canvas.dc.DrawText(text, &t, DT_CALCRECT | DT_SINGLELINE | DT_CENTER);
                widest = std::max(widest, static_cast<int>(t.right));
                EXPECT_LE(t.right, room) << text;
            }
        canvas.dc.SelectObject(oldFont);
        // Wide enough, and not by much more.
        EXPECT_LE(room, widest + 20) << "widest " << widest;
    }
    QLocale::setDefault(old);
}

TEST(ClockFace, BackgroundAndDialFollowEveryChange)
{
    CClockFace face;
    MakeAnalog(face, 171, 67, CLOCKFACE_ANALOG);
    Canvas canvas(67, 67);
    const auto drawWith = [&](COLORREF background, UINT dial, int diameter) {
        ClockFaceSettings s = ClockFaceSettings::Default();
        s.dwFlags = CLOCKFACE_ANALOG;
        s.nFaceBitmapId = dial;
        s.nDiameter = diameter;
        s.crBackground = background;
        // Without this flag the face would keep the system colour and ignore crBackground.
        s.bBackgroundSet = TRUE;
        face.ApplySettings(&s, TRUE);
        face.SetRect(RECT{0, 0, diameter, diameter});
        // The canvas is filled anew before each drawing, so what an earlier one painted cannot
        // pass for the result of this one.
        canvas.Fill(kKey);
        face.Draw(&canvas.dc);
    };
    drawWith(RGB(0, 0, 255), 171, 67);
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 255));  // outside the rim
    EXPECT_EQ(canvas.At(33, 1), RGB(255, 0, 0));
    // Only the background changes here, so a dial picture kept from the drawing before would still
    // show blue in the corner.
    drawWith(RGB(0, 255, 0), 171, 67);
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 255, 0));
    drawWith(RGB(0, 255, 0), 173, 47);
    EXPECT_EQ(canvas.At(23, 1), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(50, 50), kKey);  // a smaller face covers less
    face.SetFaceBitmap(9999, 47);  // no dial: the background alone
    canvas.Fill(kKey);
    face.Draw(&canvas.dc);
    EXPECT_EQ(canvas.At(23, 1), RGB(0, 255, 0));
}

TEST(ClockFace, HostileStoredLookStillDraws)
{
    // Every field the check lets through at its extreme.
    BYTE bytes[ClockFaceSettings::kSize];
    // Every field starts with all its bits set. Those below are then put back to values Parse
    // accepts: a known dial with its diameter, the largest font height and a face name that ends
    // within its 32 bytes.
    for (BYTE& b : bytes)
        b = 0xFF;
    ClockFaceSettings hostile = ClockFaceSettings::FromBytes(bytes);
    hostile.nFaceBitmapId = 173;
    hostile.nDiameter = 47;
    hostile.lfFont.lfHeight = -ClockFaceSettings::kMaxFontHeight;
    hostile.lfFont.lfFaceName[31] = 0;
    hostile.ToBytes(bytes);
    const auto parsed = ClockFaceSettings::Parse(bytes, sizeof bytes);
    ASSERT_TRUE(parsed.has_value());
    for (DWORD flags : {0xFFFFFFFFu, static_cast<DWORD>(CLOCKFACE_DIGITAL | CLOCKFACE_SUNKEN | CLOCKFACE_MARKERS)}) {
        ClockFaceSettings s = *parsed;
        s.dwFlags = flags;
        CClockFace face;
        ASSERT_TRUE(face.Create(nullptr, 0, 171, 67, CLOCKFACE_DEFAULT_FLAGS));
        face.ApplySettings(&s, TRUE);
        Canvas canvas(64, 64);
        RECT rc;
        face.CalcSize(&canvas.dc, &rc);
        // Even with the largest font the measured width must stay bounded. The drawing that
        // follows has no pixel check; it is enough that it finishes on a canvas much smaller than
        // the face may be.
        EXPECT_LT(rc.right - rc.left, 4000);
        face.SetRect(RECT{rc.left, rc.top + 16, rc.right, rc.bottom + 16});
        face.SetTime(At(2026, 6, 15, 23, 59, 59));
        face.Draw(&canvas.dc);
    }
}

TEST(ClockFace, FaceOfNeitherFormMeasuresEmptyAndDrawsNothing)
{
    CClockFace face;
    // The flags name neither the analog nor the digital form, so there is nothing to measure or
    // paint, although the dial was asked for.
    ASSERT_TRUE(face.Create(nullptr, 0, 171, 67, CLOCKFACE_SECONDS));
    Canvas canvas(70, 70);
    // The rectangle starts with other numbers, so the zeros below show that CalcSize wrote all
    // four sides.
    RECT rc{5, 6, 7, 8};
    face.CalcSize(&canvas.dc, &rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 0);
    EXPECT_EQ(rc.bottom, 0);
    face.SetRect(RECT{0, 0, 67, 67});
    face.Draw(&canvas.dc);
    EXPECT_EQ(canvas.At(33, 33), RGB(255, 0, 0));
}

TEST(ClockFace, SettingsMarkersAndCopies)
{
    CClockFace face;
    ASSERT_TRUE(face.Create(nullptr, 0, 171, 67, CLOCKFACE_DEFAULT_FLAGS | CLOCKFACE_HOME));

    ClockFaceSettings s = ClockFaceSettings::Default();
    s.dwFlags = CLOCKFACE_DIGITAL | CLOCKFACE_LOCAL;
    s.nFaceBitmapId = 173;
    s.nDiameter = 47;
    s.crText = RGB(1, 2, 3);
    s.crBackground = RGB(4, 5, 6);
    s.bTextColorSet = TRUE;
    // FALSE takes the look but leaves the markers alone: the face keeps its HOME, and the LOCAL in
    // the settings is ignored until the call with TRUE.
    face.ApplySettings(&s, FALSE);
    EXPECT_EQ(face.GetFlags(), CLOCKFACE_DIGITAL | CLOCKFACE_HOME);  // markers kept
    EXPECT_EQ(face.GetDiameter(), 47);
    // The sizes follow from the diameter: the centre is 47 / 2 = 23 and the hand radius two less,
    // 21, just as a dial of 67 has 33 and 31.
    EXPECT_EQ(face.GetCentre(), 23);
    EXPECT_EQ(face.GetHandRadius(), 21);
    EXPECT_EQ(face.GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(face.GetBackgroundColor(), GetSysColor(COLOR_BTNSHADOW));  // not set: the system colour

    face.ApplySettings(&s, TRUE);
    EXPECT_EQ(face.GetFlags(), CLOCKFACE_DIGITAL | CLOCKFACE_LOCAL);

    ClockFaceSettings back;
    face.GetSettings(&back);
    EXPECT_EQ(back.dwFlags, s.dwFlags);
    EXPECT_EQ(back.nFaceBitmapId, 173u);
    // The settings read back give the colour in use, not the unused RGB(4, 5, 6) that was passed
    // in, and bBackgroundSet stays FALSE beside it.
    EXPECT_EQ(back.crBackground, GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(back.bTextColorSet, TRUE);
    EXPECT_EQ(back.bBackgroundSet, FALSE);

    face.SetFlags(CLOCKFACE_HOME | CLOCKFACE_SUNKEN);
    // A mask of all ones clears the markers alone: HOME goes and SUNKEN stays, although its bit is
    // in the mask. SUNKEN is cleared when it is named by itself, as the next call shows.
    face.ClearFlags(0xFFFFFFFF);
    EXPECT_EQ(face.GetFlags(), CLOCKFACE_DIGITAL | CLOCKFACE_SUNKEN);
    face.ClearFlags(CLOCKFACE_SUNKEN);
    EXPECT_EQ(face.GetFlags(), CLOCKFACE_DIGITAL);

    // A dial that cannot be loaded leaves no dial and the old sizes.
    face.SetFaceBitmap(9999, 99);
    EXPECT_FALSE(face.HasFaceBitmap());
    EXPECT_EQ(face.GetDiameter(), 47);

    CClockFace analog;
    ASSERT_TRUE(analog.Create(nullptr, 0, 171, 67, CLOCKFACE_ANALOG));
    analog.SetFixedTime(1);
    CClockFace copy;
    // The copy starts out with another dial, size, form and place, so each check after CopyFrom
    // can tell a copied value from one it already had.
    ASSERT_TRUE(copy.Create(nullptr, 0, 173, 47, CLOCKFACE_DIGITAL));
    copy.SetRect(RECT{1, 2, 3, 4});
    copy.CopyFrom(analog);
    EXPECT_EQ(copy.GetFlags(), CLOCKFACE_ANALOG);
    EXPECT_EQ(copy.GetDiameter(), 67);
    EXPECT_TRUE(copy.HasFaceBitmap());
    EXPECT_EQ(copy.GetFixedTime(), 1);
    EXPECT_EQ(copy.GetRect().right, 3);  // the place stays
}

}  // namespace
