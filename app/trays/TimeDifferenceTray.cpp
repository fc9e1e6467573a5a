/*
 * Compares two clocks, with a chart between them and a sentence below, all composed in content
 * coordinates in one picture, m_bmTray; the scroll offset is added on the way to the screen. A
 * click picks a side, the city menu picks a clock to copy into it, and Update then passes the
 * cities to the chart, lays out and asks for a repaint. A layout may be put off, so OnClockTick
 * and HitTestClocks complete it before using the clocks' places. Ticks draw just the clocks into
 * the picture, and a new minute repaints everything.
 */
#include "app/trays/TimeDifferenceTray.h"

#include <algorithm>
#include <cstdlib>

#include "app/trays/CityMenu.h"
#include "app/trays/TrayPicture.h"
#include "app/widgets/TrayFont.h"
#include "platform/base/cnum.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/locale/nls.h"
#include "timecore/City.h"
#include "timecore/DisplayClock.h"
#include "timecore/GeoUtil.h"

namespace {

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

struct CreditsPair {
    std::string first, second, url;
};

// One pair for the whole program, made at first use; while its names are empty it matches no
// cities.
CreditsPair& Credits()
{
    static CreditsPair pair;
    return pair;
}

// The right and bottom edges are outside, so rectangles that touch never share a point.
bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

CTimeDifferenceTray::CTimeDifferenceTray() { EnableContextMenuKeys(); }

CTimeDifferenceTray::~CTimeDifferenceTray() { delete m_pCreditsLink.data(); }

// Only stores the look, which OnCreate hands to the clocks, so it has to come before the window is
// created.
void CTimeDifferenceTray::SetClockLook(UINT faceBitmapId, int diameter)
{
    m_nFaceBitmap = faceBitmapId;
    m_nDiameter = diameter;
}

void CTimeDifferenceTray::SetCreditsPair(const std::string& first, const std::string& second, const std::string& url)
{
    Credits() = CreditsPair{first, second, url};
}

void CTimeDifferenceTray::DropBitmap() { infotray::DropBitmapUnlessFits(m_bmTray, m_rcContent); }

int CTimeDifferenceTray::OnCreate()
{
    GetClientRect(&m_rcClient);
    m_rcContent = m_rcClient;
    m_left.Create(this, 700, m_nFaceBitmap, m_nDiameter, m_dwClockFlags);
    m_chart.Create(m_rcClient, this);
    m_right.Create(this, 701, m_nFaceBitmap, m_nDiameter, m_dwClockFlags);
    m_nScrollOffset = 0;
    m_nContentRight = m_rcClient.right;
    m_nScrollStep = std::max<LONG>(0, Width(m_rcContent) - Width(m_rcClient));
    return 0;
}

// A null pointer leaves that side's clock as it is.
void CTimeDifferenceTray::SetClocks(const CClock* left, const CClock* right)
{
    if (left)
        m_left.CopyFrom(*left);
    if (right)
        m_right.CopyFrom(*right);
    Update();
}

// A direct call, such as Update's, is not invalidated here because Update does that itself. While
// a layout is pending, placing is left to CompletePendingLayout.
void CTimeDifferenceTray::RecalcLayout(UINT type, int cx, int cy)
{
    CTray::RecalcLayout(type, cx, cy);
    GetClientRect(&m_rcClient);
    // The chart and the right clock move with the width: the part of the
    // tray that was already shown is stale too, not only the uncovered one.
    if (type != kDirectLayout && IsCreated())
        Invalidate(FALSE);
    // The layout depends only on what the tray holds when it runs.
    if (!m_bLayoutPending)
        LayOut();
}

// Catches up on what RecalcLayout and Update skipped. The link comes after LayOut because it is
// created over the chart's new rectangle.
void CTimeDifferenceTray::CompletePendingLayout()
{
    if (!TakePendingLayout())
        return;
    GetClientRect(&m_rcClient);
    LayOut();
    UpdateCreditsLink();
    UpdateContainerArrows();
}

// Places left clock, chart and right clock in a row, the chart taking the spare width but at least
// 340. With both clocks 100 wide and a client of 800, the left gets 0 to 120, the chart 140 to 660
// and the right 690 to 790, so the contents end at 800 and nothing scrolls. A client of 500 holds
// the chart at 140 to 480, the contents reach 620 and the scroll step is 120.
void CTimeDifferenceTray::LayOut()
{
    if (IsCreated()) {
        // Starting again from the client size lets the contents shrink; the maximum taken below
        // could only keep or widen them.
        m_nScrollOffset = 0;
        m_rcContent = m_rcClient;
    }
    CDC measure;
    RECT s1{}, s2{};
    m_left.CalcSize(&measure, &s1);
    m_left.SetRect(RECT{0, 0, s1.right + 20, s1.bottom});
    m_right.CalcSize(&measure, &s2);
    const LONG w2 = Width(s2);
    RECT chart{};
    chart.left = m_left.GetRect().right + 20;
    chart.top = m_rcClient.top;
    chart.right = std::max<LONG>(chart.left + 340, m_rcClient.right - w2 - 40);
    chart.bottom = m_rcClient.bottom - 40;
    m_chart.SetRect(chart);
    m_right.SetRect(RECT{chart.right + 30, 0, chart.right + 30 + w2, s2.bottom});
    m_rcContent.right = std::max<LONG>(m_rcContent.right, m_right.GetRect().right + 10);
    m_nContentRight = Width(m_rcContent) + m_nScrollOffset;
    m_nScrollStep = std::max<LONG>(0, Width(m_rcContent) - Width(m_rcClient));
    // The link is a widget of its own, not part of the picture, so its place must include the
    // scroll offset.
    if (m_pCreditsLink)
        m_pCreditsLink->setGeometry(chart.left + m_nScrollOffset, chart.top, Width(chart), Height(chart));
    DropBitmap();
}

void CTimeDifferenceTray::Update()
{
    const CCity* l = m_left.GetCity();
    const CCity* r = m_right.GetCity();
    // Unless both sides have a city, the chart keeps the pair it had.
    if (l && r)
        m_chart.SetClocks(l->m_SiteTime, r->m_SiteTime);
    RecalcLayout(kDirectLayout, 0, 0);
    // The link needs the chart's rectangle, which a pending layout has yet to set.
    if (!m_bLayoutPending)
        UpdateCreditsLink();
    // The next tick redraws the chart whatever the minute.
    m_nLastMinute = -1;
    if (isVisible())
        Invalidate(FALSE);
}

// Keeps a link over the chart while the two cities are the credited pair, in either order, and
// deletes it otherwise. A link already there stays, and LayOut moves it.
void CTimeDifferenceTray::UpdateCreditsLink()
{
    const CreditsPair& pair = Credits();
    const CCity* l = m_left.GetCity();
    const CCity* r = m_right.GetCity();
    bool match = false;
    if (l && r && !pair.first.empty() && !pair.second.empty()) {
        const std::string a = l->GetName(), b = r->GetName();
        match = (a == pair.first && b == pair.second) || (a == pair.second && b == pair.first);
    }
    if (!match) {
        delete m_pCreditsLink.data();
        return;
    }
    if (m_pCreditsLink || !IsCreated())
        return;
    const RECT chart = m_chart.GetRect();
    m_pCreditsLink = new CLinkLabel;
    m_pCreditsLink->SetHotArea(TRUE);
    m_pCreditsLink->SetLink(pair.url);
    m_pCreditsLink->Create(std::string(), CLinkLabel::kStyleLeft,
                           RECT{chart.left + m_nScrollOffset, chart.top, chart.right + m_nScrollOffset, chart.bottom},
                           this, IDC_CREDITS_LINK);
    m_pCreditsLink->SetTipText(nullptr);
    m_pCreditsLink->ApplyStyle();
}

void CTimeDifferenceTray::OnClockChanged(CClock* clock)
{
    if (!clock)
        return;
    const CCity* city = clock->GetCity();
    // Both sides are tested, as both may show this city.
    if (city == m_left.GetCity())
        m_left.CopyFrom(*clock);
    if (city == m_right.GetCity())
        m_right.CopyFrom(*clock);
    Update();
}

// Everything is composed in content coordinates and shown at the offset.
void CTimeDifferenceTray::ScrollContents(int) { Invalidate(FALSE); }

// Works on copies put at the same instant, so the cities' own times stay untouched. Local times
// are compared with their dates: 23:00 on Monday against 02:00 on Tuesday is 3 hours behind, not
// 21 ahead.
std::string CTimeDifferenceTray::DifferenceSentence(const CCity& left, const CCity& right, const CTimePoint& nowUtc,
                                                    bool miles)
{
    CSiteTime ls = left.m_SiteTime, rs = right.m_SiteTime;
    ls.SetUTCTime(nowUtc);
    rs.SetUTCTime(nowUtc);
    double d = GreatCircleDistance(ls.GetLatitude(), ls.GetLongitude(), rs.GetLatitude(), rs.GetLongitude());
    const char* unit = "kilometres";
    if (miles) {
        unit = "miles";
        d *= 0.6213881811967936;
    }
    const CTimePoint lt = ls.GetLocalTime(), rt = rs.GetLocalTime();
    const std::string L = left.GetName(), R = right.GetName();
    if (lt == rt) {
        // Equal times at equal coordinates count as the same city, and the text asks for another
        // choice.
        if (ls.GetLatitude() == rs.GetLatitude() && ls.GetLongitude() == rs.GetLongitude())
            return "Please select two different cities to compare. Right-click on a clock to see the list.";
        return plat::FormatC("There is no time difference between %s and %s, but the cities are %0.1f %s apart.",
                             L.c_str(), R.c_str(), d, unit);
    }
    // The sign is dropped here and kept in side. 330 minutes split into 5 and 30, "5 hours 30
    // minutes"; 45 has no hours part, and 60 and 90 take the singular "1 hour".
    const int64_t m = std::llabs((lt - rt).GetTotalMinutes());
    const int h = static_cast<int>(m / 60);
    const int r = static_cast<int>(m % 60);
    const char* side = lt < rt ? "behind" : "ahead of";
    const std::string tail = plat::FormatC(", and the cities are %0.1f %s apart.", d, unit);
    std::string head;
    if (r != 0 && m < 60)
        head = plat::FormatC("%s is %d minutes %s %s", L.c_str(), r, side, R.c_str());
    else if (r != 0 && h == 1)
        head = plat::FormatC("%s is 1 hour %d minutes %s %s", L.c_str(), r, side, R.c_str());
    else if (r != 0)
        head = plat::FormatC("%s is %d hours %d minutes %s %s", L.c_str(), h, r, side, R.c_str());
    else if (h == 1)
        head = plat::FormatC("%s is 1 hour %s %s", L.c_str(), side, R.c_str());
    else
        head = plat::FormatC("%s is %d hours %s %s", L.c_str(), h, side, R.c_str());
    return head + tail;
}

// Redraws the picture only when the paint helper asks for it; otherwise the stored one is copied,
// so scrolling needs no new drawing.
void CTimeDifferenceTray::OnPaint()
{
    infotray::CTrayPicturePaint paint(this, m_bmTray);
    if (!paint.IsReady())
        return;
    CPaintDC& dc = paint.Screen();
    CDC& mem = paint.Picture();
    const SIZE size = paint.Size();
    const bool fresh = paint.IsFresh();
    if (paint.Redraws()) {
        ++m_nFullRepaints;
        if (fresh) {
            m_left.SyncFaceTime();
            m_right.SyncFaceTime();
        }
        // Has to come first, as it covers the whole picture.
        mem.FillSolidRect(RECT{0, 0, size.cx, size.cy}, GetSysColor(COLOR_BTNSHADOW));
        m_left.Draw(&mem);
        m_right.Draw(&mem);
        m_chart.Draw(&mem);
        const CFont oldFont = mem.SelectObject(trays::TrayFont(&mem));
        mem.SetTextColor(RGB(255, 255, 255));
        mem.SetBkMode(TRANSPARENT);
        const CCity* l = m_left.GetCity();
        const CCity* r = m_right.GetCity();
        m_strSentence.clear();
        if (l && r)
            m_strSentence = DifferenceSentence(*l, *r, CDisplayClock::Present(), plat::Nls().Measurement() == 1);
        const LONG x = m_left.GetRect().right + 20;
        // The sentence takes the 40 pixels LayOut keeps free under the chart, at least 260 wide.
        // Subtracting the contents' top turns client into content coordinates.
        m_rcSentence = RECT{x, m_rcClient.bottom - 40 - m_rcContent.top,
                            std::max<LONG>(x + 260, m_rcClient.right - Width(m_right.GetRect()) - 40),
                            m_rcClient.bottom - m_rcContent.top};
        RECT text = m_rcSentence;
        // DT_NOPREFIX keeps an ampersand in a city name from becoming an underline.
        mem.DrawText(m_strSentence, &text, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        mem.SelectObject(oldFont);
    }
    RECT client;
    GetClientRect(&client);
    // Where the contents end on screen: 620 wide at offset -120 end at 500, and a wider client is
    // filled from there.
    const LONG contentRight = size.cx + m_nScrollOffset;
    if (client.right > contentRight)
        dc.FillSolidRect(RECT{contentRight, client.top, client.right, client.bottom}, m_crBackground);
    dc.BitBlt(m_nScrollOffset, m_rcContent.top, size.cx, size.cy, &mem, 0, 0, SRCCOPY);
}

// A tray that is put away and has no picture skips the tick. Otherwise the layout is completed
// before the bitmap is fitted, since it decides the contents' size.
LRESULT CTimeDifferenceTray::OnClockTick(WPARAM wParam, LPARAM lParam)
{
    if (!IsCreated() || (m_bmTray.IsNull() && IsPutAway()))
        return 0;
    CompletePendingLayout();
    infotray::FitBitmap(m_bmTray, m_rcContent);
    CDC mem;
    mem.SelectObject(&m_bmTray);
    m_left.OnTick(&mem, wParam, lParam);
    m_right.OnTick(&mem, wParam, lParam);
    const int minute = m_left.GetClockTime().GetAsSystemTime().wMinute;
    // Update sets the stored minute to -1, which no real minute equals, so the next tick comes
    // through here and repaints at once.
    if (minute != m_nLastMinute) {
        m_nLastMinute = minute;
        Invalidate(FALSE);
        UpdateWindow();
        return 0;
    }
    // Between minutes only the two clocks change.
    CClientDC dc(this);
    for (const CClock* c : {&m_left, &m_right}) {
        const RECT& r = c->GetRect();
        dc.BitBlt(r.left + m_nScrollOffset, r.top + m_rcContent.top, Width(r), Height(r), &mem, r.left, r.top,
                  SRCCOPY);
    }
    return 0;
}

// Also remembers the side for OnCommand and ContextMenuAnchor; a miss stores -1, after which
// OnCommand ignores a chosen city.
int CTimeDifferenceTray::HitTestClocks(POINT client)
{
    CompletePendingLayout();
    const int x = client.x - m_nScrollOffset;
    const int y = client.y - m_rcContent.top;
    m_nClickedSide = Contains(m_left.GetRect(), x, y) ? 0 : Contains(m_right.GetRect(), x, y) ? 1 : -1;
    return m_nClickedSide;
}

// Keeps the pointer's place if it is over a clock, so the menu opens where the user points.
POINT CTimeDifferenceTray::ContextMenuAnchor() const
{
    const POINT pointer = CTray::ContextMenuAnchor();
    const int x = pointer.x - m_nScrollOffset;
    const int y = pointer.y - m_rcContent.top;
    if (Contains(m_left.GetRect(), x, y) || Contains(m_right.GetRect(), x, y))
        return pointer;
    // Else the clock whose menu was opened last, as a click would open it.
    const RECT& r = m_nClickedSide == 1 ? m_right.GetRect() : m_left.GetRect();
    return POINT{(r.left + r.right) / 2 + m_nScrollOffset, (r.top + r.bottom) / 2 + m_rcContent.top};
}

// True means a clock was hit, even if the menu closed without a choice.
bool CTimeDifferenceTray::OpenMenuAt(POINT client)
{
    if (HitTestClocks(client) < 0)
        return false;
    const UINT chosen = infotray::PickCity(this, m_pHost, client);
    if (chosen)
        OnCommand(chosen);
    return true;
}

// The menu's ids count up from ID_CITY_MENU_FIRST, so the distance from it is the host's clock
// index. The clock is copied into the side hit last, so HitTestClocks must have run before.
void CTimeDifferenceTray::OnCommand(UINT id)
{
    if (id < ID_CITY_MENU_FIRST || !m_pHost || m_nClickedSide < 0)
        return;
    CClock* c = m_pHost->GetClock(static_cast<int>(id - ID_CITY_MENU_FIRST));
    if (!c)
        return;
    (m_nClickedSide == 0 ? m_left : m_right).CopyFrom(*c);
    Update();
}

void CTimeDifferenceTray::OnLButtonUp(UINT, POINT pt) { OpenMenuAt(pt); }

void CTimeDifferenceTray::OnRButtonUp(UINT, POINT pt) { OpenMenuAt(pt); }

// Commands arriving as messages take the same path as a choice from OpenMenuAt, with the id in the
// low word.
LRESULT CTimeDifferenceTray::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOCK_TICK: return OnClockTick(wParam, lParam);
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
    default: return CTray::WindowProc(msg, wParam, lParam);
    }
}
