/*
 * Draws an analog dial with hands or a digital time, with markers for home and local, into an
 * off-screen image that is then copied to the target in one step. The flags choose the form, and
 * analog wins where both are set. An analog face starts from a cached base of background and dial,
 * then gets its signs and last its hands, whose shape comes from a table of 60 directions. A
 * digital face is measured and drawn by the same routine, so both use the same font and format.
 * The face needs its rectangle and time set before Draw shows anything useful.
 */
#include "app/clocks/ClockFace.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/locale/nls.h"

namespace {

// Pixels of this colour in the strip and the dial are left out when they are copied, so the
// background shows through.
constexpr COLORREF kKey = RGB(255, 0, 255);
// The strip is one row of square cells: cell n starts at n * 16, so cell 15 starts at 240.
constexpr int kCell = 16;

// Cells of the strip.
constexpr int kCellHomeAnalog = 0;
constexpr int kCellLocalAnalog = 1;
constexpr int kCellAm = 2;
constexpr int kCellPm = 3;
constexpr int kCellHomeDigital = 15;
constexpr int kCellLocalDigital = 16;

struct HandStyle {
    int halfWidth;  // percent of the hand radius
    int length;
    int tail;
    COLORREF colour;
};
// Indexed by the kind of hand; Hand and DrawHand take the first row for a kind outside 0 to 2.
constexpr HandStyle kHands[3] = {
    {8, 65, 15, RGB(0, 0, 0)},
    {6, 90, 20, RGB(0, 0, 0)},
    {3, 95, 25, RGB(128, 128, 128)},
};

// Directions in steps of 6 degrees, clockwise from the top. y grows downwards, hence the minus
// before the cosine: entry 0 points up, 15 right, 30 down and 45 left.
struct Table {
    CClockFace::HandPoint p[60];
    Table()
    {
        const double kPi = 3.14159265358979323846;
        for (int k = 0; k < 60; ++k) {
            const double a = 6.0 * k * kPi / 180.0;
            // Conversion truncates toward zero.
            p[k].x = static_cast<int32_t>(CClockFace::kHandScale * std::sin(a));
            p[k].y = static_cast<int32_t>(-CClockFace::kHandScale * std::cos(a));
        }
        // The stored table has these three a unit short of the scale.
        p[0] = {0, -7999};
        p[30] = {0, 7999};
        p[45] = {-7999, 0};
    }
};

// Table value times a length over the scale, in 64 bits so that no
// diameter can overflow it.
LONG Scaled(int32_t t, int length) { return static_cast<LONG>(int64_t{t} * length / CClockFace::kHandScale); }

// A time whose hour has two digits in the 12- and the 24-hour forms alike:
// 10 before noon and 22 after it give both day-half signs.
SYSTEMTIME TwoDigitHour(WORD hour)
{
    SYSTEMTIME st;
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    st.wHour = hour;
    return st;
}

// The digit the selected font draws widest; the widths come from the text
// cache, so every face of one font after the first pays nothing for them.
char WidestDigit(const CDC& dc)
{
    char widest = '0';
    // Starts below zero so that '0' is accepted first; on equal widths the earlier digit stays.
    LONG most = -1;
    for (char d = '0'; d <= '9'; ++d) {
        const LONG w = dc.GetTextExtent(std::string(1, d)).cx;
        if (w > most) {
            most = w;
            widest = d;
        }
    }
    return widest;
}

// Every digit of a formatted time as the given one: no time of the same
// form can be wider.
std::string WithDigit(std::string text, char digit)
{
    // Separators and day-half signs stay as they are: with '8', "10:00 AM" becomes "88:88 AM".
    for (char& c : text)
        if (c >= '0' && c <= '9')
            c = digit;
    return text;
}

}  // namespace

const CClockFace::HandPoint* CClockFace::HandTable()
{
    // Built at the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const Table table;
    return table.p;
}

// The tip and tail are points in the image, but the side is an offset from the centre that
// DrawHand adds and subtracts. With radius 98, centre 100 and position 15, the first hand has w =
// 7, len = 63 and tail = 14, all rounded down; its tip is (163, 100), its tail (87, 100) and its
// side (0, 6).
CClockFace::HandGeometry CClockFace::Hand(int position, int kind, int handRadius, int centre)
{
    const HandPoint* t = HandTable();
    const HandStyle& style = kHands[kind < 0 || kind > 2 ? 0 : kind];
    // Wraps any position into 0 to 59, negative ones too: -1 gives 59 and 75 gives 15.
    const int p = ((position % 60) + 60) % 60;
    const int64_t r = handRadius;
    const int w = static_cast<int>(r * style.halfWidth / 100);
    const int len = static_cast<int>(r * style.length / 100);
    const int tail = static_cast<int>(r * style.tail / 100);
    // Fifteen steps on is a right angle to the hand, and thirty steps on is the opposite
    // direction.
    const HandPoint& side = t[(p + 15) % 60];
    const HandPoint& tip = t[p];
    const HandPoint& back = t[(p + 30) % 60];
    HandGeometry g;
    g.side = POINT{Scaled(side.x, w), Scaled(side.y, w)};
    g.tip = POINT{centre + Scaled(tip.x, len), centre + Scaled(tip.y, len)};
    g.tail = POINT{centre + Scaled(back.x, tail), centre + Scaled(back.y, tail)};
    return g;
}

CClockFace::CClockFace()
    : m_crText(GetSysColor(COLOR_WINDOWTEXT)), m_crBackground(GetSysColor(COLOR_BTNSHADOW))
{
}

BOOL CClockFace::Create(CWnd* owner, UINT id, UINT faceBitmapId, int diameter, DWORD flags)
{
    m_dwFlags = flags;
    // A dial that fails to load does not fail Create; DialBase then paints the plain background.
    if (flags & CLOCKFACE_ANALOG)
        SetFaceBitmap(faceBitmapId, diameter);
    // The strip is loaded once and kept by later calls. Without it Create fails before storing
    // owner and id.
    if (m_bmStrip.IsNull() && !m_bmStrip.LoadBitmap(IDB_CLOCK_STRIP))
        return FALSE;
    // A height of zero means that no font has been chosen yet; one set by ApplySettings is kept.
    if (m_lfFont.lfHeight == 0)
        SetDefaultFont();
    m_pOwner = owner;
    m_nId = id;
    return TRUE;
}

void CClockFace::SetDefaultFont()
{
    m_lfFont = LOGFONTA{};
    m_lfFont.lfHeight = -18;
    m_lfFont.lfWeight = FW_NORMAL;
    plat::SetFaceName(m_lfFont, "Arial");
}

// The old dial is gone even when the new one fails to load, while id, diameter and hand sizes keep
// their former values. A diameter of 100 gives centre 50 and hand radius 48, which keeps the hands
// off the rim.
void CClockFace::SetFaceBitmap(UINT faceBitmapId, int diameter)
{
    m_bmFace.DeleteObject();
    if (!m_bmFace.LoadBitmap(static_cast<int>(faceBitmapId)))
        return;
    m_nScale = kHandScale;
    m_nDiameter = diameter;
    m_nFaceBitmapId = faceBitmapId;
    m_nCentre = diameter / 2;
    m_nHandRadius = m_nCentre - 2;
}

void CClockFace::ApplySettings(const ClockFaceSettings* s, BOOL replaceMarkers)
{
    if (!s)
        return;
    // Without replaceMarkers the home and local marks stay as this face has them, and only the
    // other flags come from the settings.
    if (replaceMarkers)
        m_dwFlags = s->dwFlags;
    else
        m_dwFlags = (s->dwFlags & ~CLOCKFACE_MARKERS) | (m_dwFlags & CLOCKFACE_MARKERS);
    SetFaceBitmap(s->nFaceBitmapId, s->nDiameter);
    m_lfFont = s->lfFont;
    // The name may fill all 32 characters of its field, so the last one is forced to be the
    // terminator.
    m_lfFont.lfFaceName[31] = 0;
    // A colour that was not set is read from the system now, whatever value the settings carry.
    m_crText = s->bTextColorSet ? s->crText : GetSysColor(COLOR_WINDOWTEXT);
    m_crBackground = s->bBackgroundSet ? s->crBackground : GetSysColor(COLOR_BTNSHADOW);
    m_bTextColorSet = s->bTextColorSet;
    m_bBackgroundSet = s->bBackgroundSet;
}

void CClockFace::GetSettings(ClockFaceSettings* s) const
{
    if (!s)
        return;
    s->dwFlags = m_dwFlags;
    s->nFaceBitmapId = m_nFaceBitmapId;
    s->nDiameter = m_nDiameter;
    s->lfFont = m_lfFont;
    s->crText = m_crText;
    s->crBackground = m_crBackground;
    s->bTextColorSet = m_bTextColorSet;
    s->bBackgroundSet = m_bBackgroundSet;
}

// Copies the look and the fixed-time flag. The rectangle, the time, the strip and the cached
// images remain this face's own, and the dial is reloaded only for an analog source.
CClockFace& CClockFace::CopyFrom(const CClockFace& o)
{
    if (&o == this)
        return *this;
    m_dwFlags = o.m_dwFlags;
    if (o.m_dwFlags & CLOCKFACE_ANALOG)
        SetFaceBitmap(o.m_nFaceBitmapId, o.m_nDiameter);
    m_lfFont = o.m_lfFont;
    m_crText = o.m_crText;
    m_crBackground = o.m_crBackground;
    m_bFixedTime = o.m_bFixedTime;
    m_bTextColorSet = o.m_bTextColorSet;
    m_bBackgroundSet = o.m_bBackgroundSet;
    return *this;
}

void CClockFace::ClearFlags(DWORD mask)
{
    // The all-ones mask clears just the markers, so that it cannot wipe the flags that make the
    // face analog or digital.
    if (mask == 0xFFFFFFFF)
        m_dwFlags &= ~CLOCKFACE_MARKERS;
    else
        m_dwFlags &= ~mask;
}

void CClockFace::CalcSize(CDC* dc, RECT* out)
{
    if (!out)
        return;
    if (IsAnalog()) {
        *out = RECT{0, 0, m_nDiameter, m_nDiameter};
    } else if (IsDigital()) {
        if (m_lfFont.lfHeight == 0)
            SetDefaultFont();
        *out = DrawDigitalTime(dc, TRUE);
    } else {
        *out = RECT{};
    }
}

void CClockFace::DrawCell(CDC* target, CDC* source, int cell, int x, int y)
{
    target->TransparentBlit(x, y, kCell, kCell, source, cell * kCell, 0, kKey);
}

void CClockFace::Draw(CDC* dc)
{
    if (!dc)
        return;
    const bool analog = IsAnalog();
    if (!analog && !IsDigital())
        return;
    const int W = m_rcFace.right - m_rcFace.left;
    const int H = m_rcFace.bottom - m_rcFace.top;
    const int D = m_nDiameter;

    CDC mem, src;
    mem.CreateCompatibleDC(dc);
    src.CreateCompatibleDC(dc);
    // The off-screen image is kept from one draw to the next.
    const int iw = analog ? D : W;
    // A digital image has extra rows on top for the markers, and its time starts below them.
    const int ih = analog ? D : H + kMarkerStrip;
    const SIZE have = m_bmOffscreen.GetSize();
    // A new image is made only when the size changes. Old content does no harm, since the whole
    // image is painted over below.
    if ((m_bmOffscreen.IsNull() || have.cx != iw || have.cy != ih) && !m_bmOffscreen.CreateCompatibleBitmap(dc, iw, ih))
        return;
    mem.SelectObject(&m_bmOffscreen);
    if (analog) {
        // Background and dial in one copy.
        const CBitmap& base = DialBase(dc);
        if (base.IsNull())
            return;
        src.SelectObject(&base);
        mem.BitBlt(0, 0, D, D, &src, 0, 0, SRCCOPY);
    } else {
        mem.FillSolidRect(RECT{0, 0, W, kMarkerStrip}, GetSysColor(COLOR_BTNSHADOW));
        mem.FillRect(RECT{0, kMarkerStrip, W, H + kMarkerStrip}, CBrush(m_crBackground));
    }

    // Half a cell to the left of the middle, so a cell is centred. In an analog face of 100 by
    // 100, x is 42, the day-half sign starts at row 67 and the markers at row 34.
    const int x = W / 2 - 8;
    const int ampmRow = H / 2 + H / 4 - 8;
    const int markerRow = analog ? 2 * (H / 4) - 16 : 0;
    const SYSTEMTIME st = m_Time.GetAsSystemTime();
    int hour = st.wHour;

    if (!m_bmStrip.IsNull()) {
        src.SelectObject(&m_bmStrip);
        // Needs the 24-hour value, so it comes before the hour is reduced. Hands are drawn later
        // and pass over the signs.
        if (analog)
            DrawCell(&mem, &src, hour >= 12 ? kCellPm : kCellAm, x, ampmRow);
        const int homeCell = analog ? kCellHomeAnalog : kCellHomeDigital;
        const int localCell = analog ? kCellLocalAnalog : kCellLocalDigital;
        const bool home = (m_dwFlags & CLOCKFACE_HOME) != 0;
        const bool local = (m_dwFlags & CLOCKFACE_LOCAL) != 0;
        // Two markers stand side by side, each moved half a cell from the middle: with x = 42 they
        // start at 34 and 50.
        if (home && local) {
            DrawCell(&mem, &src, homeCell, x - 8, markerRow);
            DrawCell(&mem, &src, localCell, x + 8, markerRow);
        } else if (home) {
            DrawCell(&mem, &src, homeCell, x + 1, markerRow);
        } else if (local) {
            DrawCell(&mem, &src, localCell, x + 1, markerRow);
        }
    }
    // Brings the hour into 0 to 11 for the hour hand: 12 becomes 0 and 13 becomes 1.
    if (hour >= 12)
        hour -= 12;

    if (analog) {
        DrawHand(&mem, HourHandPosition(hour, st.wMinute), CLOCKHAND_HOUR);
        DrawHand(&mem, st.wMinute, CLOCKHAND_MINUTE);
        if (m_dwFlags & CLOCKFACE_SECONDS)
            DrawHand(&mem, st.wSecond, CLOCKHAND_SECOND);
        dc->BitBlt(m_rcFace.left, m_rcFace.top, D, D, &mem, 0, 0, SRCCOPY);
    } else {
        DrawDigitalTime(&mem, FALSE);
        // Starts above the face rectangle by the height of the strip, which is the room
        // CClock::SetRect leaves.
        dc->BitBlt(m_rcFace.left, m_rcFace.top - kMarkerStrip, W, H + kMarkerStrip, &mem, 0, 0, SRCCOPY);
    }
}

// Returns the kept base while dial, id, diameter and background are unchanged, and otherwise
// paints it anew. The image is null if it could not be created, which Draw checks. Anything new
// that affects the base has to join this comparison, or a stale picture stays.
const CBitmap& CClockFace::DialBase(CDC* dc)
{
    const QImage* dial = m_bmFace.IsNull() ? nullptr : m_bmFace.Image();
    const SIZE have = m_base.image.GetSize();
    if (!m_base.image.IsNull() && m_base.dial == dial && m_base.dialId == m_nFaceBitmapId &&
        m_base.diameter == m_nDiameter &&
        m_base.background == m_crBackground && have.cx == m_nDiameter)
        return m_base.image;
    m_base = Base{};
    if (!m_base.image.CreateCompatibleBitmap(dc, m_nDiameter, m_nDiameter))
        return m_base.image;
    CDC mem, src;
    mem.CreateCompatibleDC(dc);
    mem.SelectObject(&m_base.image);
    // The fill comes first because the dial's key-coloured pixels let it show through.
    mem.FillRect(RECT{0, 0, m_nDiameter, m_nDiameter}, CBrush(m_crBackground));
    if (dial) {
        src.CreateCompatibleDC(dc);
        src.SelectObject(&m_bmFace);
        mem.TransparentBlit(0, 0, m_nDiameter, m_nDiameter, &src, 0, 0, kKey);
    }
    m_base.dial = dial;
    m_base.dialId = m_nFaceBitmapId;
    m_base.diameter = m_nDiameter;
    m_base.background = m_crBackground;
    return m_base.image;
}

int CClockFace::OnTick(CDC* dc, WPARAM, LPARAM)
{
    Draw(dc);
    return 0;
}

// Draws lines from both side points to the tip and to the tail, which gives a narrow kite outline
// across the centre.
void CClockFace::DrawHand(CDC* dc, int position, int kind)
{
    if (!dc)
        return;
    const HandStyle& style = kHands[kind < 0 || kind > 2 ? 0 : kind];
    const HandGeometry g = Hand(position, kind, m_nHandRadius, m_nCentre);
    const int C = m_nCentre;
    const CPen old = dc->SelectObject(CPen(PS_SOLID, 1, style.colour));
    for (const POINT& end : {g.tip, g.tail}) {
        dc->MoveTo(C + g.side.x, C + g.side.y);
        dc->LineTo(end);
        if (kind == CLOCKHAND_HOUR) {
            // Three more lines from points around the centre fill the inside of the hour hand,
            // which is the widest.
            for (int d : {1, 0, -1}) {
                dc->MoveTo(C + d, C + d);
                dc->LineTo(end);
            }
        }
        dc->MoveTo(C - g.side.x, C - g.side.y);
        dc->LineTo(end);
    }
    dc->SelectObject(old);
}

RECT CClockFace::DrawDigitalTime(CDC* dc, BOOL measure)
{
    const int W = m_rcFace.right - m_rcFace.left;
    const int H = m_rcFace.bottom - m_rcFace.top;
    // Image coordinates, below the marker strip; without a device context this unmeasured
    // rectangle is the answer.
    RECT rc{0, kMarkerStrip, W, H + kMarkerStrip};
    if (!dc)
        return rc;
    const DWORD format = (m_dwFlags & CLOCKFACE_SECONDS) ? 0 : TIME_NOSECONDS;
    const CFont oldFont = dc->SelectObject(CFont(m_lfFont));
    const COLORREF oldText = dc->SetTextColor(m_crText);
    const COLORREF oldBk = dc->SetBkColor(m_crBackground);
    const int oldMode = dc->SetBkMode(OPAQUE);
    if (measure) {
        // The face is measured once and then shows every time of the day,
        // so it is measured at the widest text it can show rather than at
        // the time it holds now.
        const char digit = WidestDigit(*dc);
        const RECT from = rc;
        for (const WORD hour : {10, 22}) {
            RECT r = from;
            dc->DrawText(WithDigit(plat::GetTimeFormat(LOCALE_USER_DEFAULT, format, TwoDigitHour(hour)), digit), &r,
                         DT_CALCRECT | DT_SINGLELINE | DT_CENTER);
            // The first result always replaces the old face rectangle, even a wider one, so the
            // face can shrink; the second counts only if it is wider.
            if (hour == 10 || r.right > rc.right)
                rc = r;
        }
        // Room for the sunken edge, which is drawn inside the rectangle: a text of 70 by 20 needs
        // 80 by 26.
        if (m_dwFlags & CLOCKFACE_SUNKEN) {
            rc.right += 10;
            rc.bottom += 6;
        }
    } else {
        dc->DrawText(plat::GetTimeFormat(LOCALE_USER_DEFAULT, format, m_Time.GetAsSystemTime()), &rc,
                     DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        if (m_dwFlags & CLOCKFACE_SUNKEN)
            dc->DrawEdge(&rc, EDGE_SUNKEN, BF_RECT);
    }
    // The caller's context is put back as it was, since measuring works directly on it.
    dc->SetBkMode(oldMode);
    dc->SetBkColor(oldBk);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
    return rc;
}
