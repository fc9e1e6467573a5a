/*
 * Measures, places and paints a caption and a face that share one rectangle. CalcSize measures
 * both at 0,0, SetRect centres them using those sizes, and Draw or OnTick paints them, so layout
 * has to come before painting. Painting the caption fills the whole clock rectangle, which is why
 * the face follows it. OnTick compares the shown date with the one it last saw and leaves the
 * caption alone while the date stands.
 */
#include "app/clocks/Clock.h"

#include <algorithm>
#include <string>

#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/locale/nls.h"
#include "timecore/City.h"

namespace {

CFont CaptionFont(CDC* dc, LONG weight)
{
    LOGFONTA lf;
    // Nine points in pixels, for example -(9 * 96) / 72 = -12 at 96 dpi; the minus sign asks for
    // character height rather than cell height.
    lf.lfHeight = -(9 * dc->GetDeviceCaps(LOGPIXELSY)) / 72;
    lf.lfWeight = weight;
    plat::SetFaceName(lf, "Arial");
    return CFont(lf);
}

std::string DateText(const CTimePoint& time)
{
    const SYSTEMTIME st = time.GetAsSystemTime();
    const plat::Nls nls;
    return nls.FormatDate(st, 0, "dddd") + "\n" + nls.FormatDate(st, 0, nls.ShortDatePicture().c_str());
}

}  // namespace

BOOL CClock::Create(CWnd* owner, UINT id, UINT faceBitmapId, int diameter, DWORD faceFlags)
{
    m_pOwner = owner;
    m_nId = id;
    m_nDiameter = diameter;
    m_Face.Create(owner, id, faceBitmapId, diameter, faceFlags);
    return TRUE;
}

BOOL CClock::CreateInRect(const RECT& rc, CWnd* owner, UINT id, UINT faceBitmapId, int diameter, DWORD faceFlags)
{
    m_rcClock = rc;
    return Create(owner, id, faceBitmapId, diameter, faceFlags);
}

CTimePoint CClock::GetClockTime() const
{
    if (!m_pCity)
        return DisplayClock().UtcFor(false);
    // SetUTCTime works on a copy here, because the city's site time is shared with whoever else
    // holds the city.
    CSiteTime shown = m_pCity->m_SiteTime;
    shown.SetUTCTime(GetClockUtc());
    return shown.GetLocalTime();
}

RECT CClock::CaptionAt(CDC* dc, BOOL measure, const CTimePoint& time)
{
    const std::string name = m_pCity ? m_pCity->GetName() : std::string();
    if (measure) {
        RECT out{};
        const CFont old = dc->SelectObject(CaptionFont(dc, FW_BOLD));
        RECT nameRc{};
        dc->DrawText(name, &nameRc, DT_CALCRECT | DT_SINGLELINE | DT_CENTER);
        out = nameRc;
        dc->SelectObject(CaptionFont(dc, FW_NORMAL));
        RECT dateRc{0, 0, nameRc.right - nameRc.left, 0};
        dc->DrawText(DateText(time), &dateRc, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        dc->SelectObject(old);
        const LONG nw = nameRc.right - nameRc.left, nh = nameRc.bottom - nameRc.top;
        const LONG dw = dateRc.right - dateRc.left, dh = dateRc.bottom - dateRc.top;
        // The wider text sets the width and the heights add up, with 10 more each way: a name of
        // 80 by 14 and a date of 60 by 28 give 90 by 52.
        out = RECT{0, 0, std::max(nw, dw) + 10, nh + dh + 10};
        return out;
    }

    // This erases the face as well, so the caller has to paint the face afterwards.
    dc->FillSolidRect(m_rcClock, GetSysColor(COLOR_BTNSHADOW));
    const CFont oldFont = dc->SelectObject(CaptionFont(dc, FW_BOLD));
    const SIZE extent = dc->GetTextExtent(name);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(RGB(255, 255, 255));
    // Spans the clock's width, because SetRect moves only the caption's top and bottom and leaves
    // its left and right as measured.
    RECT nameRc{m_rcClock.left, m_rcCaption.top, m_rcClock.right, m_rcCaption.top + extent.cy};
    dc->DrawText(name, &nameRc, DT_SINGLELINE | DT_CENTER);
    dc->SelectObject(CaptionFont(dc, FW_NORMAL));
    RECT dateRc{m_rcClock.left, nameRc.bottom, m_rcClock.right, m_rcCaption.bottom};
    dc->DrawText(DateText(time), &dateRc, DT_WORDBREAK | DT_CENTER);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
    return m_rcCaption;
}

RECT CClock::DrawCaption(CDC* dc, BOOL measure)
{
    if (!dc)
        return RECT{};
    return CaptionAt(dc, measure, GetClockTime());
}

void CClock::CalcSize(CDC* dc, RECT* out)
{
    m_rcCaption = DrawCaption(dc, TRUE);
    RECT face{};
    m_Face.CalcSize(dc, &face);
    m_rcFace = face;
    m_Face.SetRect(face);
    const LONG fw = face.right - face.left, fh = face.bottom - face.top;
    const LONG cw = m_rcCaption.right - m_rcCaption.left, ch = m_rcCaption.bottom - m_rcCaption.top;
    m_rcClock = RECT{0, 0, std::max(fw, cw), ch + fh};
    if (out)
        *out = m_rcClock;
}

// Uses the sizes CalcSize left in the face and caption rectangles. An analog face of 100 by 100
// with a caption 40 high, in a 200 by 200 rectangle at 0,0, gets x = 50 and y = 30; the face ends
// at 130 and the caption runs from 132 to 172.
void CClock::SetRect(const RECT& r)
{
    m_rcClock = r;
    const LONG fw = m_rcFace.right - m_rcFace.left;
    const LONG fh = m_rcFace.bottom - m_rcFace.top;
    const LONG ch = m_rcCaption.bottom - m_rcCaption.top;
    const LONG x = r.left + ((r.right - r.left) / 2 - fw / 2);
    LONG y = r.top + ((r.bottom - r.top) / 2 - (ch + fh) / 2);
    // A digital face paints its marker strip above its own rectangle, so it moves down by the
    // strip's height.
    if (!m_Face.IsAnalog() && m_Face.IsDigital())
        y += CClockFace::kMarkerStrip;
    m_rcFace = RECT{x, y, x + fw, y + fh};
    m_Face.SetRect(m_rcFace);
    m_rcCaption.top = m_rcFace.bottom + 2;
    m_rcCaption.bottom = m_rcFace.bottom + 2 + ch;
}

void CClock::Draw(CDC* dc)
{
    if (!dc)
        return;
    DrawCaption(dc, FALSE);
    m_Face.Draw(dc);
}

void CClock::SyncFaceTime() { m_Face.SetTime(GetClockTime()); }

int CClock::OnTick(CDC* dc, WPARAM wParam, LPARAM lParam)
{
    if (!dc)
        return 0;
    const CTimePoint time = GetClockTime();
    m_Face.SetTime(time);
    const SYSTEMTIME st = time.GetAsSystemTime();
    bool changed = false;
    // The last date starts at zero, so the first tick draws the caption.
    if (st.wYear != m_nLastYear) {
        m_nLastYear = st.wYear;
        changed = true;
    }
    if (st.wMonth != m_nLastMonth) {
        m_nLastMonth = st.wMonth;
        changed = true;
    }
    if (st.wDay != m_nLastDay) {
        m_nLastDay = st.wDay;
        changed = true;
    }
    // Takes the time read above, so caption and face agree even if midnight passes during the
    // tick.
    if (changed)
        CaptionAt(dc, FALSE, time);
    m_bCaptionTicked = changed;
    m_Face.OnTick(dc, wParam, lParam);
    return 0;
}

CClock& CClock::CopyFrom(const CClock& o)
{
    if (&o == this)
        return *this;
    m_pCity = o.m_pCity;
    m_pDisplayClock = o.m_pDisplayClock;
    m_Face.CopyFrom(o.m_Face);
    m_rcClock = o.m_rcClock;
    m_rcCaption = o.m_rcCaption;
    m_rcFace = o.m_rcFace;
    m_pOwner = o.m_pOwner;
    m_nId = o.m_nId;
    m_nDiameter = o.m_nDiameter;
    return *this;
}
