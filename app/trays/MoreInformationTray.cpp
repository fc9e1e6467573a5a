/*
 * Draws one clock and beside it three columns of rows on its place, sun, moon and date, composed
 * off-screen and copied at the scroll offset. Measure finds the label and column widths, and Place
 * sizes the content from them. While a layout is pending, both are only noted in flags, and
 * CompletePendingLayout runs them later. OnPaint writes the rows and keeps the rise and set texts
 * until the shown hour or date changes or a city is picked. Clock ticks draw into the same bitmap
 * and invalidate clock and rows.
 */
#include "app/trays/MoreInformationTray.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <QCursor>
#include <QPushButton>

#include "app/clocks/SiteTimeForDialogs.h"
#include "app/trays/CityMenu.h"
#include "app/trays/TrayPicture.h"
#include "app/widgets/PushButton.h"
#include "app/widgets/TrayFont.h"
#include "platform/base/cnum.h"
#include "platform/base/resources.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/locale/nls.h"
#include "timecore/City.h"
#include "timecore/GeoUtil.h"

namespace {

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 22;

std::string TimeText(const CTimePoint& t, DWORD flags)
{
    return plat::GetTimeFormat(LOCALE_USER_DEFAULT, flags, t.GetAsSystemTime());
}

}  // namespace

CMoreInformationTray::CMoreInformationTray() { EnableContextMenuKeys(); }

CMoreInformationTray::~CMoreInformationTray() = default;

// OnCreate hands these values to the clock, so they have to be set before the window is created.
void CMoreInformationTray::SetClockLook(UINT faceBitmapId, int diameter, int clockWidth)
{
    m_nFaceBitmap = faceBitmapId;
    m_nDiameter = diameter;
    m_nClockWidth = clockWidth;
}

std::string CMoreInformationTray::WidestDegreesSample() { return "179\xC2\xB0" "59'59\"W"; }

std::string CMoreInformationTray::OffsetText(int minutes)
{
    // The sign comes from the whole offset, so that -0:30 keeps its minus.
    const int magnitude = std::abs(minutes);
    // -210 minutes give the magnitude 210 and so "UTC -3:30".
    return plat::FormatC("UTC %c%d:%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::string CMoreInformationTray::DaylightText(const CTimePoint& rise, const CTimePoint& set, DWORD riseFlags,
                                               DWORD setFlags)
{
    // Both times stand at the transit when the sun never sets: the whole day.
    if ((riseFlags | setFlags) & RISESET_ALWAYS_ABOVE)
        return "24:00 h:m";
    CTimeInterval span = set - rise;
    // A set that lies before the rise counts for the next day: rise at 20:00 and set at 02:00 make
    // 6:00 hours.
    if (set < rise)
        span = (set + CTimeInterval(1, 0, 0, 0, 0)) - rise;
    return plat::FormatC("%d:%02d h:m", span.GetHours(), span.GetMinutes());
}

// Finishes a pending layout first, so the caller finds the button at its final place. Specific
// Date gives null when the host has no date picker, as OnCreate then makes no such button.
QPushButton* CMoreInformationTray::Button(UINT id)
{
    CompletePendingLayout();
    switch (id) {
    case ID_INFO_SOLAR_DATA: return m_pSolar;
    case ID_INFO_LUNAR_DATA: return m_pLunar;
    case ID_INFO_SPECIFIC_DATE: return m_pSpecific;
    default: return nullptr;
    }
}

// Turns content coordinates into client coordinates. Only x scrolls: with an offset of -50,
// content x 200 is shown at 150.
RECT CMoreInformationTray::Shown(const RECT& r) const
{
    return RECT{r.left + m_nScrollOffset, r.top + m_rcContent.top, r.right + m_nScrollOffset,
                r.bottom + m_rcContent.top};
}

void CMoreInformationTray::DropBitmap() { infotray::DropBitmapUnlessFits(m_bmTray, m_rcContent); }

int CMoreInformationTray::OnCreate()
{
    GetClientRect(&m_rcClient);
    m_rcContent = m_rcClient;
    // The clock has to exist before the rows are measured, since Measure reads its rectangle and
    // its city.
    m_clock.CreateInRect(RECT{0, 0, m_nClockWidth, 120}, this, 700, m_nFaceBitmap, m_nDiameter, m_dwClockFlags);
    CDC measure;
    m_font = trays::TrayFont(&measure);
    MeasureRows(&measure);
    // Shown once placed: a button shown before it has a size measures its
    // text to size itself, which the placing replaces anyway.
    m_pSolar = trays::MakeButton(this, ID_INFO_SOLAR_DATA, "Solar Data", m_font, false);
    m_pLunar = trays::MakeButton(this, ID_INFO_LUNAR_DATA, "Lunar Data", m_font, false);
    const bool picker = !m_pHost || m_pHost->IsDatePickerAvailable();
    if (picker)
        m_pSpecific = trays::MakeButton(this, ID_INFO_SPECIFIC_DATE, "Specific Date", m_font, false);
    PlaceButtons(true);
    return 0;
}

void CMoreInformationTray::PlaceButtons(bool show)
{
    RECT client;
    GetClientRect(&client);
    // Three buttons at a pitch of 110 take 330 with the gap after the last, and 165 is half of
    // that. In a client 500 wide they start at 85, 195 and 305.
    const int x = client.left + Width(client) / 2 - 165;
    const int y = client.bottom - 26;
    int k = 0;
    for (QPushButton* b : {m_pSolar.data(), m_pLunar.data(), m_pSpecific.data()}) {
        const int left = x + 110 * k++;
        trays::PlaceButton(b, RECT{left, y, left + kButtonWidth, y + kButtonHeight}, show);
    }
}

// Measures the row when out is given and draws it when out is null. x is where the label ends, not
// where the row starts, so the colons of a column stand below each other: a label 40 wide at x 100
// starts at 60. Both ways return the width of the label alone.
int CMoreInformationTray::DrawRow(CDC* dc, RECT* out, const std::string& label, const std::string& value, int x,
                                  int y)
{
    const CFont old = dc->SelectObject(m_font);
    RECT labelRc{};
    // Without DT_NOPREFIX an '&' would be taken as a mnemonic mark and change both the text and
    // its width.
    dc->DrawText(label, &labelRc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const std::string text = label + ": " + value;
    RECT textRc{};
    dc->DrawText(text, &textRc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const int labelWidth = Width(labelRc);
    if (out) {
        *out = textRc;
    } else {
        RECT at{x - labelWidth, y, x - labelWidth + Width(textRc), y + Height(textRc)};
        dc->DrawText(text, &at, DT_SINGLELINE | DT_NOPREFIX);
    }
    dc->SelectObject(old);
    return labelWidth;
}

void CMoreInformationTray::CompletePendingLayout()
{
    if (!TakePendingLayout())
        return;
    // The calls that came, as far as they matter: the last placing, the
    // measuring it used, and a measuring after it.
    const bool measure = m_bMeasurePending, place = m_bPlacePending, measureAfter = m_bMeasureAfterPlace;
    m_bMeasurePending = m_bPlacePending = m_bMeasureAfterPlace = false;
    // The dc of the call that was put off may be gone by now, so Measure gets null and makes its
    // own.
    if (measure)
        Measure(nullptr);
    if (place)
        Place();
    if (measureAfter)
        Measure(nullptr);
    UpdateContainerArrows();
}

void CMoreInformationTray::MeasureRows(CDC* dc)
{
    // The flags keep the order of the calls. Measuring, placing and measuring again sets all
    // three; a further placing in RecalcLayout folds the last measuring into the first, because
    // only the final placing counts.
    if (m_bLayoutPending) {
        (m_bPlacePending ? m_bMeasureAfterPlace : m_bMeasurePending) = true;
        return;
    }
    Measure(dc);
}

void CMoreInformationTray::Measure(CDC* dc)
{
    CDC own;
    if (!dc)
        dc = &own;
    // The loop over the rows only raises the width, so it starts at zero to let a shorter city
    // name narrow the column again.
    m_nColumnWidth = 0;
    int widest = 0;
    const CCity* city = m_clock.GetCity();
    const std::string degrees = WidestDegreesSample();
    // Values that change with time are measured by fixed wide samples, so the columns do not shift
    // while the clock runs. City and country are the real names, which is why another city needs a
    // new measuring.
    const std::pair<UINT, std::string> samples[] = {
        {520, city ? city->GetName() : std::string()},
        {521, city ? city->GetCountryName() : std::string()},
        {522, degrees},
        {523, degrees},
        {524, "WWWW"},
        {525, "UTC -23:45"},
        {526, "12:59 PM"},
        {527, "12:59 PM"},
        {528, "12:59 PM"},
        {529, "12:59 h:m"},
        {530, "12:59:59 PM"},
        {531, "12:59 PM"},
        {532, "12:59 PM"},
        {533, "365 / 365"},
        {534, "9999999.99999"},
    };
    // Every label ends at the widest one, so a row reaches as far as its
    // text runs past its own label: the column takes the furthest row.
    std::pair<int, LONG> rows[std::size(samples)];
    for (size_t i = 0; i < std::size(samples); ++i) {
        RECT text{};
        rows[i].first = DrawRow(dc, &text, plat::LoadString(samples[i].first), samples[i].second, 0, 0);
        rows[i].second = Width(text);
        widest = std::max(widest, rows[i].first);
    }
    // The text width includes the label. With labels of 40 and 70 and texts of 120 and 110 the
    // rows reach 70 - 40 + 120 = 150 and 110, so the column is 150 wide.
    for (const auto& [label, text] : rows)
        m_nColumnWidth = std::max<int>(m_nColumnWidth, widest - label + text);
    m_nLabelWidth = widest;
    const LONG needed = m_clock.GetRect().right + 3 * m_nColumnWidth;
    if (needed > Width(m_rcClient))
        m_rcContent.right = needed;
    // The right edge as shown: a content width of 900 at offset -200 ends at 700.
    m_nContentRight = Width(m_rcContent) + m_nScrollOffset;
    m_nScrollStep = m_nColumnWidth;
    DropBitmap();
}

// Takes a copy, so the tray's clock is its own and not the one passed in. Before the window exists
// the copy is all that is needed, as OnCreate measures and places. Afterwards the measuring comes
// first, because the placing uses the column width; a null clock changes nothing.
void CMoreInformationTray::SetClock(const CClock* clock)
{
    if (!clock)
        return;
    m_clock.CopyFrom(*clock);
    if (!IsCreated())
        return;
    CDC measure;
    MeasureRows(&measure);
    RecalcLayout(kDirectLayout, 0, 0);
    Invalidate(FALSE);
}

void CMoreInformationTray::RecalcLayout(UINT type, int cx, int cy)
{
    CTray::RecalcLayout(type, cx, cy);
    if (m_bLayoutPending) {
        // A measuring since the last placing is now one this placing uses.
        m_bMeasurePending = m_bMeasurePending || m_bMeasureAfterPlace;
        m_bMeasureAfterPlace = false;
        m_bPlacePending = true;
        return;
    }
    Place();
}

void CMoreInformationTray::Place()
{
    // A created tray goes back to its left end with a new placing, so the shown right edge set
    // below equals the content width.
    if (IsCreated())
        m_nScrollOffset = 0;
    GetClientRect(&m_rcClient);
    m_rcContent.top = m_rcClient.top;
    m_rcContent.bottom = m_rcClient.bottom;
    CDC measure;
    RECT size{};
    m_clock.CalcSize(&measure, &size);
    // The extra 20 leave a gap before the first column, which OnPaint starts at the clock's right
    // edge.
    m_clock.SetRect(RECT{0, 0, size.right + 20, size.bottom});
    PlaceButtons(true);
    // A clock ending at 180 and columns of 150 give 180 + 450 + 10 = 640. In a client 400 wide the
    // scroll step is then 240, the whole hidden part; it is zero when all fits.
    m_rcContent.right = m_rcContent.left + m_clock.GetRect().right + 3 * m_nColumnWidth + 10;
    m_nContentRight = Width(m_rcContent) + m_nScrollOffset;
    m_nScrollStep = std::max<LONG>(0, Width(m_rcContent) - Width(m_rcClient));
    DropBitmap();
}

// Follows a change of a clock only if it has the city shown here. The cities are compared as
// pointers, so two clocks without a city match too. A change of another clock leaves the copy
// alone but still repaints.
void CMoreInformationTray::OnClockChanged(CClock* clock)
{
    if (!clock)
        return;
    if (clock->GetCity() == m_clock.GetCity()) {
        m_clock.CopyFrom(*clock);
        if (IsCreated()) {
            CDC measure;
            MeasureRows(&measure);
            RecalcLayout(kDirectLayout, 0, 0);
        }
    }
    Invalidate(FALSE);
}

// The clock is composed in content coordinates and shown at the offset, so
// only the buttons need to go back to their places.
void CMoreInformationTray::ScrollContents(int)
{
    CompletePendingLayout();
    PlaceButtons(true);
    Invalidate(FALSE);
}

// Hides the buttons; the next PlaceButtons(true) brings them back. Specific Date may be missing,
// hence the test.
void CMoreInformationTray::OnBeginSlide()
{
    for (QPushButton* b : {m_pSolar.data(), m_pLunar.data(), m_pSpecific.data()})
        if (b)
            b->hide();
}

CSiteTime CMoreInformationTray::ShownSiteTime() const { return SiteTimeForDialogs(&m_clock); }

void CMoreInformationTray::Recompute(const CSiteTime& site)
{
    ++m_nRecomputes;
    const std::string none = plat::LoadString(IDS_INFO_NONE);
    // Gives the time along with the text even where the text is the one for no event, since
    // DaylightText works from the times and flags. The flags are cleared first because the transit
    // and moon events share one variable.
    auto event = [&](int kind, int ev, DWORD* flags) {
        *flags = 0;
        const CTimePoint t = site.ComputeRiseSet(kind, ev, flags);
        if (*flags & (RISESET_ALWAYS_ABOVE | RISESET_ALWAYS_BELOW | RISESET_NOT_ON_DATE))
            return std::make_pair(t, none);
        return std::make_pair(t, TimeText(t, TIME_NOSECONDS));
    };
    DWORD riseFlags = 0, setFlags = 0, flags = 0;
    const auto rise = event(RISESET_SUN, RISESET_RISE, &riseFlags);
    // The daylight runs from the sunrise to the set that ends it, which
    // near the midnight sun comes after midnight.
    const auto set = event(RISESET_SUN, RISESET_SET_AFTER_RISE, &setFlags);
    m_cached[kSunrise] = rise.second;
    m_cached[kSunset] = set.second;
    m_cached[kSunTransit] = event(RISESET_SUN, RISESET_TRANSIT, &flags).second;
    m_cached[kDaylight] = DaylightText(rise.first, set.first, riseFlags, setFlags);
    m_cached[kMoonrise] = event(RISESET_MOON, RISESET_RISE, &flags).second;
    m_cached[kMoonTransit] = event(RISESET_MOON, RISESET_TRANSIT, &flags).second;
    m_cached[kMoonset] = event(RISESET_MOON, RISESET_SET, &flags).second;
}

void CMoreInformationTray::OnPaint()
{
    infotray::CTrayPicturePaint paint(this, m_bmTray);
    if (!paint.IsReady())
        return;
    CPaintDC& dc = paint.Screen();
    CDC& mem = paint.Picture();
    const SIZE size = paint.Size();
    const bool fresh = paint.IsFresh();
    if (paint.Redraws()) {
        const CFont oldFont = mem.SelectObject(m_font);
        mem.SetTextColor(RGB(255, 255, 255));
        mem.SetBkMode(TRANSPARENT);

        const CSiteTime site = ShownSiteTime();
        const CTimePoint local = site.GetLocalTime();
        const SYSTEMTIME st = local.GetAsSystemTime();
        // Minutes and seconds are left out on purpose of the cache: ticks within the same hour
        // reuse the rise and set texts, and a change of hour, day, month or year computes them
        // again.
        for (auto [field, shown] : {std::make_pair(int(st.wYear), &m_nShownYear),
                                    std::make_pair(int(st.wMonth), &m_nShownMonth),
                                    std::make_pair(int(st.wDay), &m_nShownDay),
                                    std::make_pair(int(st.wHour), &m_nShownHour)}) {
            if (field != *shown) {
                *shown = field;
                m_bRecompute = 1;
            }
        }

        mem.FillSolidRect(RECT{0, 0, size.cx, size.cy}, GetSysColor(COLOR_BTNSHADOW));
        RECT client;
        GetClientRect(&client);
        const LONG contentRight = Width(m_rcContent) + m_nScrollOffset;
        // The bitmap ends with the content, so the strip to its right is filled directly on the
        // screen.
        if (client.right > contentRight)
            dc.FillSolidRect(RECT{contentRight, client.top, client.right, client.bottom}, m_crBackground);
        if (fresh)
            m_clock.SyncFaceTime();
        m_clock.Draw(&mem);

        const RECT& clock = m_clock.GetRect();
        // In content coordinates, and 4 above the buttons, whose top is at client.bottom - 26.
        const LONG bottom = client.bottom - 30 - m_rcContent.top;
        RECT columns[3];
        for (int c = 0; c < 3; ++c)
            columns[c] = RECT{clock.right + c * m_nColumnWidth, clock.top, clock.right + (c + 1) * m_nColumnWidth,
                              bottom};
        // Kept for OnClockTick, which invalidates the rows together with the clock.
        m_rcData = RECT{columns[0].left, columns[0].top, columns[2].right, columns[2].bottom};
        const CCity* city = m_clock.GetCity();
        RECT cityRow{};
        // With an out rectangle nothing is drawn; the height of this row becomes the line spacing
        // of all columns.
        DrawRow(&mem, &cityRow, plat::LoadString(520), city ? city->GetName() : std::string(), 0, 0);
        const LONG h = Height(cityRow);

        if (m_bRecompute)
            Recompute(site);

        std::string lat, lon;
        FormatDegrees(site.GetLatitude(), lat, DEGREES_NORTH_SOUTH | DEGREES_DEGREES | DEGREES_MINUTES | DEGREES_SECONDS);
        FormatDegrees(site.GetLongitude(), lon, DEGREES_EAST_WEST | DEGREES_DEGREES | DEGREES_MINUTES | DEGREES_SECONDS);
        const CTimeZone* zone = site.GetTimeZone();
        const std::string abbreviation = zone ? zone->GetAbbreviation(site.GetUTCTime()) : std::string();
        // The day number of 31 December is the length of the year, so 29 February of a leap year
        // shows as "60 / 366".
        SYSTEMTIME dec31 = st;
        dec31.wMonth = 12;
        dec31.wDay = 31;
        CTimePoint lastDay = local;
        lastDay.SetFromSystemTime(dec31);

        m_lastRows = {
            {0, 0, plat::LoadString(520), city ? city->GetName() : std::string()},
            {0, 1, plat::LoadString(521), city ? city->GetCountryName() : std::string()},
            {0, 2, plat::LoadString(522), lat},
            {0, 3, plat::LoadString(523), lon},
            {0, 4, plat::LoadString(524), abbreviation},
            {0, 5, plat::LoadString(525), OffsetText(site.GetUTCOffset())},
            {1, 0, plat::LoadString(526), m_cached[kSunrise]},
            {1, 1, plat::LoadString(528), m_cached[kSunTransit]},
            {1, 2, plat::LoadString(527), m_cached[kSunset]},
            {1, 3, plat::LoadString(529), m_cached[kDaylight]},
            {1, 5, plat::LoadString(530), TimeText(local, 0)},
            {2, 0, plat::LoadString(531), m_cached[kMoonrise]},
            {2, 1, plat::LoadString(528), m_cached[kMoonTransit]},
            {2, 2, plat::LoadString(532), m_cached[kMoonset]},
            {2, 4, plat::LoadString(533), plat::FormatC("%d / %d", local.GetDayOfYear(), lastDay.GetDayOfYear())},
            {2, 5, plat::LoadString(534), plat::FormatC("%0.5f", site.GetUTCTime().GetJulianDay())},
        };
        for (const Row& row : m_lastRows) {
            const RECT& col = columns[row.column];
            // Passes the common label end: column left 200, widest label 70 and own label 40 start
            // the text at 230.
            DrawRow(&mem, nullptr, row.label, row.value, col.left + m_nLabelWidth, col.top + row.line * h);
        }
        mem.SelectObject(oldFont);
    }
    // Scrolling only moves the target of this copy; the picture itself does not depend on the
    // offset.
    dc.BitBlt(m_nScrollOffset, m_rcContent.top, size.cx, size.cy, &mem, 0, 0, SRCCOPY);
    m_bRecompute = 0;
}

LRESULT CMoreInformationTray::OnClockTick(WPARAM wParam, LPARAM lParam)
{
    // A tray that is put away and has no bitmap has nothing to keep up to date, so the tick does
    // no work.
    if (!IsCreated() || (m_bmTray.IsNull() && IsPutAway()))
        return 0;
    // The pending layout has to come first, as it settles the content size that the bitmap is made
    // to.
    CompletePendingLayout();
    infotray::FitBitmap(m_bmTray, m_rcContent);
    {
        // The inner scope ends this dc before UpdateWindow paints, since GDI allows a bitmap in
        // only one memory dc at a time.
        CDC mem;
        mem.SelectObject(&m_bmTray);
        m_clock.OnTick(&mem, wParam, lParam);
    }
    // Clock and rows are joined in content coordinates and then moved by Shown to where they stand
    // in the client.
    RECT area = m_clock.GetRect();
    area.left = std::min(area.left, m_rcData.left);
    area.top = std::min(area.top, m_rcData.top);
    area.right = std::max(area.right, m_rcData.right);
    area.bottom = std::max(area.bottom, m_rcData.bottom);
    const RECT shown = Shown(area);
    InvalidateRect(&shown, TRUE);
    // A hidden tray paints the invalid area when it is shown again.
    if (isVisible())
        UpdateWindow();
    return 0;
}

// The middle of the clock in client coordinates, a point that passes the hit test of OpenMenuAt.
POINT CMoreInformationTray::ContextMenuAnchor() const
{
    const RECT& r = m_clock.GetRect();
    return POINT{(r.left + r.right) / 2 + m_nScrollOffset, (r.top + r.bottom) / 2 + m_rcContent.top};
}

// Undoes the shift of Shown and tests the point against the clock, with the right and bottom edges
// outside. True means the clock was hit, even if the menu was closed without a choice.
bool CMoreInformationTray::OpenMenuAt(POINT client)
{
    CompletePendingLayout();
    const RECT& r = m_clock.GetRect();
    const int x = client.x - m_nScrollOffset;
    const int y = client.y - m_rcContent.top;
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
        return false;
    const UINT chosen = infotray::PickCity(this, m_pHost, client);
    if (chosen)
        OnCommand(chosen);
    return true;
}

// The three button commands end here even without a host, and so never reach the city range above
// ID_CITY_MENU_FIRST.
void CMoreInformationTray::OnCommand(UINT id)
{
    switch (id) {
    case ID_INFO_SOLAR_DATA:
    case ID_INFO_LUNAR_DATA:
    case ID_INFO_SPECIFIC_DATE:
        if (m_pHost)
            m_pHost->RunClockDialog(id, &m_clock);
        return;
    default: break;
    }
    if (id >= ID_CITY_MENU_FIRST && m_pHost) {
        // The reverse of the menu's numbering: command 32785 is clock 2. A null clock from the
        // host leaves the tray as it is.
        const int index = static_cast<int>(id - ID_CITY_MENU_FIRST);
        if (CClock* c = m_pHost->GetClock(index)) {
            SetClock(c);
            // The new city may show the same date and hour as the old one, which the comparison in
            // OnPaint would not notice, leaving the old city's rise and set texts.
            m_bRecompute = 1;
        }
    }
}

void CMoreInformationTray::OnLButtonUp(UINT, POINT pt) { OpenMenuAt(pt); }

void CMoreInformationTray::OnRButtonUp(UINT, POINT pt) { OpenMenuAt(pt); }

LRESULT CMoreInformationTray::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOCK_TICK: return OnClockTick(wParam, lParam);
    // The command id is in the low word.
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
    default: return CTray::WindowProc(msg, wParam, lParam);
    }
}
