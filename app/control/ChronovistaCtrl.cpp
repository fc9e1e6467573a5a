#include "app/control/ChronovistaCtrl.h"

#include <algorithm>
#include <sys/stat.h>
#include <cerrno>
#include <utility>

#include "app/cities/CitySelectionDialog.h"
#include "app/cities/CitySite.h"
#include "app/clocks/Clock.h"
#include "app/clocks/ClockFaceSettings.h"
#include "app/clocks/ClocksTray.h"
#include "app/settings/SettingsTable.h"
#include <QPushButton>

#include "app/moreinfo/AnnualChartDialog.h"
#include "app/moreinfo/DateTimeDialog.h"
#include "app/moreinfo/LunarInfoDialog.h"
#include "app/trays/AboutTray.h"
#include "app/trays/MoreInformationTray.h"
#include "app/trays/TimeDifferenceTray.h"
#include "app/widgets/TrayContainer.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapengine/objects/SiteObject.h"
#include "platform/base/archive.h"
#include "platform/base/background.h"
#include "platform/base/cnum.h"
#include "platform/base/paths.h"
#include "platform/base/resources.h"
#include "platform/base/settings.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/gdi/sysmetrics.h"
#include "platform/ui/messagebox.h"
#include "timecore/GeoUtil.h"

namespace {

constexpr UINT kClockTimerId = 1;
constexpr UINT kEngineId = 5000;
constexpr UINT kTrayContainerId = 500;
constexpr int kTrayStripHeight = 160;
constexpr DWORD kEngineOptions = MEO_CONTEXTMESSAGE | MEO_MOUSECOPIES;
constexpr DWORD kClockSiteFlags = GOF_DEFINITION;
constexpr DWORD kClockSiteLook = GOF_HALO | GOF_GLOW;
constexpr COLORREF kLabelWhite = RGB(255, 255, 255);
constexpr COLORREF kLabelHighlight = RGB(255, 255, 0);
constexpr UINT kFaceBitmap = 171;
constexpr int kFaceDiameter = 67;
constexpr const char kUserCityFile[] = "UserCity.dat";

int MinuteOfHour(const CTimePoint& t) { return t.GetAsSystemTime().wMinute; }

}  // namespace

// A size change repaints all of the control: the frame round the map moves.
CChronovistaCtrl::CChronovistaCtrl() : CWnd(nullptr, CS_HREDRAW | CS_VREDRAW)
{
    SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
    // Its paint draws all it shows round the map and the tray strip.
    SetSurfaceRetained(false);
}

CChronovistaCtrl::~CChronovistaCtrl()
{
    if (m_bLoaded)
        SaveSettings();
    Stop();
    // The trays point at cities: they go before the tables.
    m_pTrayContainer.reset();
}

BOOL CChronovistaCtrl::Create(const RECT& rect, CWnd* parent, UINT)
{
    m_pParent = parent;
    if (parent && parentWidget() != parent)
        setParent(parent);
    const BOOL ok = CWnd::Create(rect);
    if (ok)
        show();
    return ok;
}

int CChronovistaCtrl::OnCreate()
{
    LoadSettings();
    Start();
    return 0;
}

BOOL CChronovistaCtrl::Start()
{
    const int W = RectWidth(m_rcClient);
    const int H = RectHeight(m_rcClient);
    const int b = m_nBorderWidth;
    m_pMapEngine = std::make_unique<CMapEngine>();
    CMapEngine& engine = *m_pMapEngine;
    engine.SetOwner(this);
    engine.m_dwFlags &= ~static_cast<DWORD>(MEF_BORDER);
    engine.m_dwFlags |= MEF_NODEFER;
    engine.SetProjection("");
    engine.m_nViewOption = 1;
    engine.m_HomeExtent = kWholeWorld;
    engine.m_Extent = kWholeWorld;
    engine.m_rcDraw = RECT{0, 0, W - 2 * b, H};
    engine.RecalcScale();
    RECT r;
    engine.GeoRectToClient(kWholeWorld, &r);
    OffsetRect(r, b, b);
    engine.m_bViewPreset = TRUE;
    if (!engine.Create(r, this, kEngineId, kEngineOptions, WS_CHILD | WS_VISIBLE))
        return FALSE;
    // Once a render is on the screen, the city marks and labels are drawn
    // over the map at each paint: the map window then holds one picture,
    // not a second with them drawn in.
    engine.SetPaintsAboveBase(true);

    int below = 0;
    if (!engine.FindLayer(MAPLAYER_SCALE, &below))
        below = engine.GetLayerCount();
    auto shade = std::make_unique<CTimeShadeLayer>();
    shade->m_bActive = TRUE;
    shade->m_bAttached = TRUE;
    shade->m_pMapEngine = &engine;
    shade->m_HomeExtent = kWholeWorld;
    if (!shade->IsLoaded() || !shade->Attach("TimeShade")) {
        plat::MessageBox(this, "Unable to load time shade layer", "Chronovista", MB_OK);
        return FALSE;
    }
    if (m_DisplayClock.IsFixed()) {
        const CTimePoint fixed = m_DisplayClock.Utc();
        shade->SetTime(&fixed);
    }
    engine.InsertLayer(below, std::move(shade));

    m_bStarted = TRUE;
    // A failed load leaves the control unloaded, so that no settings are
    // saved from trays that were never built and a later Show retries.
    if (LoadClocks())
        m_bLoaded = TRUE;
    RecalcLayout();
    m_nTimerId = SetTimer(kClockTimerId, 1000);
    return TRUE;
}

void CChronovistaCtrl::Stop()
{
    if (m_nTimerId)
        KillTimer(m_nTimerId);
    m_nTimerId = 0;
    // The highlighted site goes with the engine.
    m_pHighlightSite = nullptr;
    m_pMapEngine.reset();
    m_bHoverEnabled = 0;
}

void CChronovistaCtrl::Hide()
{
    if (m_bLoaded)
        SaveSettings();
    Stop();
    if (m_pTrayContainer)
        m_pTrayContainer->hide();
}

void CChronovistaCtrl::Show()
{
    if (m_pTrayContainer)
        m_pTrayContainer->show();
    Start();
}

void CChronovistaCtrl::RecalcLayout()
{
    const int W = RectWidth(m_rcClient);
    const int H = RectHeight(m_rcClient);
    const int b = m_nBorderWidth;
    int h = kTrayStripHeight;
    if (m_pTrayContainer && m_pTrayContainer->IsCreated()) {
        h = m_pTrayContainer->height();
        m_pTrayContainer->MoveWindow(RECT{b, H - b - h, b + (W - b - 2), H - b - h + kTrayStripHeight});
        m_pTrayContainer->raise();
    }
    if (m_pMapEngine && (m_pMapEngine->m_dwFlags & MEF_SIZERELAYOUT)) {
        CMapEngine& engine = *m_pMapEngine;
        const RECT area{0, 0, W - 2 * b, H - b - h - 16};
        engine.m_rcDraw = area;
        engine.RecalcScale();
        RECT g;
        engine.GeoRectToClient(kWholeWorld, &g);
        const int gw = RectWidth(g), gh = RectHeight(g);
        const int x = W / 2 - gw / 2;
        const int y = (H - h) / 2 - gh / 2 - b - 2;
        if (auto* wnd = dynamic_cast<CWnd*>(engine.GetWindow())) {
            wnd->MoveWindow(RECT{x, y, x + gw, y + gh});
            wnd->show();
        }
        // Where the world's limiting side keeps its length the window keeps
        // its size and tells of no change; the layout runs all the same, so
        // that the drawing rectangle borrowed above is the window's again
        // (the time shade draws nothing into a client it does not fit).
        engine.RelayoutAnew();
        // From the first layout at a size given to the control on, the
        // shading's pictures can be rescaled for the map's first drawing
        // while the window is still being made.
        auto* shade = static_cast<CTimeShadeLayer*>(engine.FindLayer(MAPLAYER_TIMESHADE));
        // A control too small to hold a map leaves the window as it was:
        // its size is not the one the first drawing will have.
        if (shade && m_bSized && !IsRectEmpty(area))
            shade->PrepareAhead(RectWidth(engine.m_rcDraw), RectHeight(engine.m_rcDraw));
    }
}

void CChronovistaCtrl::SetDrawOuterBorder(BOOL draw)
{
    m_bDrawOuterBorder = draw;
    RecalcLayout();
}

void CChronovistaCtrl::SetBorderWidth(int width)
{
    m_nBorderWidth = width;
    RecalcLayout();
}

void CChronovistaCtrl::SuspendMapDrawing(BOOL suspend)
{
    if (m_pMapEngine)
        m_pMapEngine->SuspendPainting(suspend);
}

void CChronovistaCtrl::ShowAbout()
{
    if (m_pTrayContainer && m_nAboutTray >= 0) {
        m_pTrayContainer->ShowTray(m_nAboutTray);
        return;
    }
    plat::MessageBox(this, plat::LoadString(515).empty() ? "Chronovista, Version 1.0" : plat::LoadString(515),
                     "About Chronovista", MB_OK | MB_ICONINFORMATION);
}

void CChronovistaCtrl::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    m_bHoverEnabled = 0;
    m_rcClient = RECT{0, 0, cx, cy};
    m_bSized = true;
    RecalcLayout();
}

bool CChronovistaCtrl::PaintDraws() const
{
    return m_bStarted && !(m_pTrayContainer && !m_pTrayContainer->isVisible());
}

// A paint that fills all of the control with the background's colour needs
// no erasing first.
BOOL CChronovistaCtrl::OnEraseBkgnd(CDC* dc)
{
    const bool fillsAll = PaintDraws() && RectWidth(m_rcClient) >= width() && RectHeight(m_rcClient) >= height();
    return fillsAll ? TRUE : CWnd::OnEraseBkgnd(dc);
}

void CChronovistaCtrl::OnPaint()
{
    CPaintDC dc(this);
    if (!PaintDraws())
        return;
    RECT client = m_rcClient;
    dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    if (m_bDrawOuterBorder)
        dc.DrawEdge(&client, EDGE_RAISED, BF_RECT);
    const int W = RectWidth(m_rcClient), H = RectHeight(m_rcClient), b = m_nBorderWidth;
    RECT strip{0, 0, 0, 0};
    if (m_pTrayContainer) {
        const QRect g = m_pTrayContainer->geometry();
        strip = RECT{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
        InflateRect(strip, 2, 2);
        dc.DrawEdge(&strip, EDGE_SUNKEN, BF_RECT);
    }
    if (m_pMapEngine) {
        RECT g;
        m_pMapEngine->GeoRectToClient(kWholeWorld, &g);
        const int gw = RectWidth(g), gh = RectHeight(g);
        const int x = W / 2 - gw / 2;
        const int y = (strip.top + H - strip.bottom) / 2 - gh / 2 - b;
        RECT frame{x, y, x + gw, y + gh};
        InflateRect(frame, 2, 2);
        dc.DrawEdge(&frame, EDGE_SUNKEN, BF_RECT);
    }
}

void CChronovistaCtrl::OnTimer(UINT_PTR id)
{
    if (id == m_nTimerId && !m_DisplayClock.IsFixed()) {
        if (m_pTrayContainer)
            plat::SendMessage(m_pTrayContainer.get(), WM_CLOCK_TICK, 0, 0);
        const int minute = MinuteOfHour(CDisplayClock::PresentLocal());
        if (minute != m_nLastMinute) {
            m_nLastMinute = minute;
            if (m_pMapEngine && minute % m_nMapUpdateInterval == 0) {
                m_pMapEngine->Refresh();
                if (m_pParent)
                    plat::SendMessage(m_pParent, WM_CLOCK_TICK, 0, 0);
            }
        }
    }
    CWnd::OnTimer(id);
}

void CChronovistaCtrl::OnTimeChange()
{
    if (m_DisplayClock.IsFixed())
        return;
    if (m_pTrayContainer)
        plat::SendMessage(m_pTrayContainer.get(), WM_CLOCK_TICK, 0, 0);
    if (m_pMapEngine)
        m_pMapEngine->Refresh();
    if (m_pParent)
        plat::SendMessage(m_pParent, WM_CLOCK_TICK, 0, 0);
}

void CChronovistaCtrl::SetDisplayTime(const CTimePoint* localTime)
{
    CClock* clock = MoreInformationClock();
    CCity* city = clock ? clock->GetCity() : nullptr;
    CTimePoint utc = CDisplayClock::Present();
    if (localTime && city) {
        // The zone's rules decide the instant of the city's local time.
        CSiteTime site = city->m_SiteTime;
        site.SetLocalTime(*localTime);
        utc = site.GetUTCTime();
    }
    if (localTime)
        m_DisplayClock.Fix(utc);
    else
        m_DisplayClock.Release();
    DisplayClockChanged();
}

void CChronovistaCtrl::DisplayClockChanged()
{
    const bool fixed = m_DisplayClock.IsFixed();
    // The tray's clock shows the fixed instant; the others keep the present.
    CClock* clock = MoreInformationClock();
    if (clock && clock->GetCity())
        clock->GetFace().SetFixedTime(fixed ? 1 : 0);
    if (m_pMapEngine) {
        if (auto* shade = static_cast<CTimeShadeLayer*>(m_pMapEngine->FindLayer(MAPLAYER_TIMESHADE))) {
            const CTimePoint utc = m_DisplayClock.Utc();
            shade->SetTime(fixed ? &utc : nullptr);
        }
    }
    if (m_pTrayContainer)
        plat::SendMessage(m_pTrayContainer.get(), WM_CLOCK_TICK, 0, 0);
    if (m_pMapEngine)
        m_pMapEngine->Refresh();
}

void CChronovistaCtrl::RunClockDialog(UINT command, CClock* clock)
{
    switch (command) {
    case ID_INFO_SOLAR_DATA: {
        CAnnualChartDialog dlg(nullptr);
        dlg.m_pClock = clock;
        dlg.DoModal();
        break;
    }
    case ID_INFO_LUNAR_DATA: {
        CLunarInfoDialog dlg(nullptr);
        dlg.m_pClock = clock;
        dlg.DoModal();
        break;
    }
    case ID_INFO_SPECIFIC_DATE: {
        CDateTimeDialog dlg(nullptr);
        dlg.m_pDisplayClock = &m_DisplayClock;
        dlg.m_pHost = this;
        dlg.m_pClock = clock;
        dlg.DoModal();
        break;
    }
    default: break;
    }
}

LRESULT CChronovistaCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_TIMECHANGE:
        OnTimeChange();
        return 0;
    case WM_MAPENGINE_PAINTED:
        m_bHoverEnabled = 1;
        return 0;
    case WM_SHOW_TIME_DIFFERENCE:
        OnShowTimeDifference(reinterpret_cast<CClock*>(wParam), reinterpret_cast<CClock*>(lParam));
        return 0;
    case WM_SHOW_MORE_INFORMATION:
        OnShowMoreInformation(reinterpret_cast<CClock*>(lParam));
        return 0;
    default:
        break;
    }
    // The engine's copies of its mouse messages carry engine coordinates;
    // they take their own path, apart from the control's own mouse events.
    if (!m_bOwnMouseEvent) {
        if (msg == WM_LBUTTONDOWN) {
            OnMapClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        }
        if (msg == WM_MOUSEMOVE) {
            HighlightSiteAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        }
        if (msg == WM_MOUSELEAVE) {
            // A clock the mouse went on to may have taken the highlight since.
            if (m_bHighlightFromMap)
                ClearHighlight();
            return 0;
        }
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

void CChronovistaCtrl::mousePressEvent(QMouseEvent* e)
{
    m_bOwnMouseEvent = true;
    CWnd::mousePressEvent(e);
    m_bOwnMouseEvent = false;
}

void CChronovistaCtrl::mouseMoveEvent(QMouseEvent* e)
{
    m_bOwnMouseEvent = true;
    CWnd::mouseMoveEvent(e);
    m_bOwnMouseEvent = false;
}

// --- Settings -------------------------------------------------------------

void CChronovistaCtrl::LoadSettings()
{
    using namespace appsettings;
    const CRegistryKey general = OpenSettingsKey(kGeneralKey);
    if (!general.IsOpen())
        return;
    const SettingsContext context;
    auto read = [&](SettingId id) { return static_cast<LONG>(ReadDword(general, id, context).value_or(0)); };
    m_nHomeClock = read(SettingId::HomeClock);
    m_nLocalClock = read(SettingId::LocalClock);
    m_nDisplayedTrayIndex = read(SettingId::DisplayedTrayIndex);
    m_bDrawOuterBorder = read(SettingId::DrawOuterBorder);
    m_nBorderWidth = read(SettingId::BorderWidth);
    // A stored tray outside the four (or none) shows the About tray.
    if (m_nDisplayedTrayIndex < -1 || m_nDisplayedTrayIndex > static_cast<int>(kTrayAbout))
        m_nDisplayedTrayIndex = static_cast<int>(kTrayAbout);
    m_nBorderWidth = std::clamp(m_nBorderWidth, 0, 64);
}

void CChronovistaCtrl::SaveSettings()
{
    using namespace appsettings;
    CClocksTray* tray = ClocksTray();
    // One write of the whole file: a kill during the save leaves the old
    // settings or the new ones, never a count without its clocks.
    const plat::SettingsChangeSet changes;
    {
        const CRegistryKey general = CreateSettingsKey(kGeneralKey);
        // The markers' places in the stored list, held-back clocks counted.
        const std::vector<int> order = StoredClockOrder(tray ? tray->GetClockCount() : 0);
        auto storedPlace = [&](int index, int stored) {
            if (m_bDefaultsStandIn)
                return stored;
            const auto at = std::find(order.begin(), order.end(), index);
            return index >= 0 && at != order.end() ? static_cast<int>(at - order.begin()) : index;
        };
        WriteDword(general, SettingId::HomeClock, storedPlace(m_nHomeClock, m_nStoredHomeClock));
        WriteDword(general, SettingId::LocalClock, storedPlace(m_nLocalClock, m_nStoredLocalClock));
        auto cityOf = [](CClock* clock) {
            return clock && clock->GetCity() ? clock->GetCity()->m_nId : 0;
        };
        // A held-back clock's city stays the trays' choice until the user
        // shows another clock there.
        auto trayCity = [&](HeldTray which, CClock* clock) {
            const DWORD held = m_heldTrayCities[which];
            return held ? held : static_cast<DWORD>(cityOf(clock));
        };
        WriteDword(general, SettingId::TimeDiffLeftClock, trayCity(kHeldTimeDiffLeft, TimeDifferenceClock(false)));
        WriteDword(general, SettingId::TimeDiffRightClock, trayCity(kHeldTimeDiffRight, TimeDifferenceClock(true)));
        WriteDword(general, SettingId::AstronClock, trayCity(kHeldMoreInfo, MoreInformationClock()));
        WriteDword(general, SettingId::DisplayedTrayIndex, RememberDisplayedTray());
        WriteDword(general, SettingId::DrawOuterBorder, m_bDrawOuterBorder);
        WriteDword(general, SettingId::BorderWidth, m_nBorderWidth);
        WriteDword(general, SettingId::MapUpdateInterval, m_nMapUpdateInterval);
    }
    if (tray) {
        const std::vector<int> order = StoredClockOrder(m_bDefaultsStandIn ? 0 : tray->GetClockCount());
        const CRegistryKey clockInfo = CreateSettingsKey(kClockInfoKey);
        WriteDword(clockInfo, SettingId::ClockCount, static_cast<DWORD>(order.size()));
        WriteDword(clockInfo, SettingId::ChangeAll, tray->GetChangeAll());
        for (int i = 0; i < static_cast<int>(order.size()); ++i) {
            BYTE block[kClockSettingsSize];
            if (order[i] < 0) {
                const HeldClock& held = m_heldClocks[static_cast<size_t>(-1 - order[i])];
                WriteDword(clockInfo, SettingId::Clock, held.cityId, i);
                // Without a look of its own it must not take the one the
                // clock stored at this place before had.
                if (held.look) {
                    std::copy(held.look->begin(), held.look->end(), block);
                    WriteClockSettingsBlock(clockInfo, i, block);
                } else {
                    DeleteClockSettingsBlock(clockInfo, i);
                }
                continue;
            }
            CClock* clock = tray->GetClock(order[i]);
            WriteDword(clockInfo, SettingId::Clock, clock->GetCity() ? clock->GetCity()->m_nId : 0, i);
            ClockFaceSettings settings;
            clock->GetFace().GetSettings(&settings);
            settings.ToBytes(block);
            WriteClockSettingsBlock(clockInfo, i, block);
        }
    }
    SaveUserCities();
}

std::vector<int> CChronovistaCtrl::StoredClockOrder(int shown) const
{
    // Each held-back clock at its stored place while the list reaches it,
    // after the rest when it no longer does; the shown clocks in order
    // round them. A held-back clock h is -1 - h.
    std::vector<int> order;
    size_t held = 0;
    int next = 0;
    const int total = shown + static_cast<int>(m_heldClocks.size());
    for (int place = 0; place < total; ++place) {
        if (held < m_heldClocks.size() && (m_heldClocks[held].index <= place || next == shown))
            order.push_back(-1 - static_cast<int>(held++));
        else
            order.push_back(next++);
    }
    return order;
}

// --- Place data -----------------------------------------------------------

namespace {

// The shipped places read ahead, until a control takes them.
struct PlacesAhead {
    CPlaceStore places;
    bool loaded = false;
    // Last, so that it goes first: waits for the reading it took.
    std::unique_ptr<plat::StartedAhead> reading;
};

std::unique_ptr<PlacesAhead>& Ahead()
{
    static std::unique_ptr<PlacesAhead> ahead;
    return ahead;
}

// The shipped places into places: those read ahead, once, or read here.
bool LoadShippedPlaces(CPlaceStore& places)
{
    std::unique_ptr<PlacesAhead> ahead = std::move(Ahead());
    if (!ahead)
        return places.LoadShipped();
    // What the reading threw is thrown here.
    ahead->reading->Take();
    places.TakeTables(ahead->places);
    return ahead->loaded;
}

}  // namespace

void CChronovistaCtrl::LoadPlacesAhead()
{
    if (Ahead())
        return;
    auto ahead = std::make_unique<PlacesAhead>();
    PlacesAhead* a = ahead.get();
    a->reading = std::make_unique<plat::StartedAhead>([a] { a->loaded = a->places.LoadShipped(); });
    Ahead() = std::move(ahead);
}

BOOL CChronovistaCtrl::LoadDatabases()
{
    try {
        if (!LoadShippedPlaces(m_Places))
            return FALSE;
    } catch (const CException&) {
        plat::ReportException();
        return FALSE;
    }
    LoadUserCities();
    const CTimePoint now = CDisplayClock::Present();
    for (const auto& [id, city] : m_Places.Cities().GetMap())
        city->m_SiteTime.Set(now, city->GetTimeZone(), city->m_dLatitude, city->m_dLongitude);
    return TRUE;
}

std::string CChronovistaCtrl::GetUserCityPath() const { return plat::UserDataFile(kUserCityFile); }

void CChronovistaCtrl::LoadUserCities()
{
    const std::string path = GetUserCityPath();
    if (path.empty()) {
        m_nUserCitiesRead = m_Places.UserCityCount();
        return;
    }
    try {
        m_Places.LoadUserCities(path);
    } catch (const CException&) {
        // The cities read so far stay; the file is kept aside so that the
        // next save cannot overwrite what is left of the user's cities.
        const std::string keptAs = plat::KeepAsideAnew(path);
        const bool namesTaken = keptAs.empty() && errno == EEXIST;
        m_bUserCitiesDamaged = keptAs.empty();
        const std::string text =
            !m_bUserCitiesDamaged
                ? plat::FormatC("The file %s could not be read. It was kept as %s.", path.c_str(), keptAs.c_str())
                : plat::FormatC("The file %s could not be read, nor kept aside%s. It is left as it is: cities added "
                                "are not saved until it is moved away.",
                                path.c_str(), namesTaken ? ": the nine names for damaged copies beside it are taken"
                                                         : "");
        plat::MessageBox(this, text, "Chronovista", MB_OK | MB_ICONEXCLAMATION);
    }
    m_nUserCitiesRead = m_Places.UserCityCount();
}

void CChronovistaCtrl::SaveUserCities()
{
    const std::string path = GetUserCityPath();
    if (path.empty())
        return;  // said once, when the folder was refused
    // A damaged file that could not be kept aside is never overwritten;
    // once the user has moved it away, saving goes on.
    struct stat st {};
    if (m_bUserCitiesDamaged && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
        m_bUserCitiesDamaged = false;
    if (m_bUserCitiesDamaged) {
        if (!m_bToldUserCitiesUnsaved && m_Places.UserCityCount() > m_nUserCitiesRead) {
            m_bToldUserCitiesUnsaved = true;
            plat::MessageBox(this,
                             plat::FormatC("The file %s could not be read, and is left as it is: the cities added "
                                           "are not saved. Move the file away to save them.",
                                           path.c_str()),
                             "Chronovista", MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    try {
        m_Places.SaveUserCities(path);
        m_bUserCitySaveFailed = false;
    } catch (const CException&) {
        // Every clock change saves again: a failure is told once, until a
        // save succeeds.
        if (!std::exchange(m_bUserCitySaveFailed, true))
            plat::ReportException();
    }
}

// --- Clocks and sites -----------------------------------------------------

BOOL CChronovistaCtrl::LoadClocks()
{
    if (!m_bLoaded && !LoadDatabases())
        return FALSE;
    if (m_pMapEngine) {
        int index = 0;
        CMapLayer* last = nullptr;
        for (CMapLayer* layer = m_pMapEngine->FindLayer(MAPLAYER_SITE, &index); layer;) {
            last = layer;
            ++index;
            layer = m_pMapEngine->FindLayer(MAPLAYER_SITE, &index);
        }
        if (last)
            last->m_bActive = TRUE;
        else
            m_pMapEngine->AddSiteLayer();
    }
    // The trays outlive a hidden map: a rebuilt map shows the Clocks tray's
    // clocks, none for an empty tray, whatever the settings hold.
    if (m_bLoaded) {
        if (CClocksTray* tray = ClocksTray()) {
            for (int i = 0; i < tray->GetClockCount(); ++i)
                if (CCity* city = tray->GetClock(i)->GetCity())
                    AddCitySite(city, FALSE);
        }
        return TRUE;
    }

    using namespace appsettings;
    bool found = false;
    m_heldClocks.clear();
    m_loadedClockSlots.clear();
    m_nStoredHomeClock = m_nHomeClock;
    m_nStoredLocalClock = m_nLocalClock;
    const CRegistryKey clockInfo = OpenSettingsKey(kClockInfoKey);
    if (clockInfo.IsOpen()) {
        const SettingsContext context;
        const int count = static_cast<int>(ReadDword(clockInfo, SettingId::ClockCount, context).value_or(0));
        for (int j = 0; j < count && j < 1000; ++j) {
            const auto id = ReadDword(clockInfo, SettingId::Clock, context, j);
            CCity* city = id ? FindCity(static_cast<int32_t>(*id)) : nullptr;
            if (city) {
                const int before = m_pMapEngine ? m_pMapEngine->GetObjectCount() : 0;
                AddCitySite(city, FALSE);
                if (m_pMapEngine && m_pMapEngine->GetObjectCount() > before)
                    m_loadedClockSlots.push_back(j);
                found = true;
                continue;
            }
            if (id && *id != 0)
                m_heldClocks.push_back(HeldClock{j, *id, ReadClockSettingsBlock(clockInfo, j)});
            // The dropped clock's gap closes: keep home and local on theirs.
            for (int* index : {&m_nHomeClock, &m_nLocalClock}) {
                if (j == *index)
                    *index = 0;
                if (j < *index)
                    --*index;
            }
        }
    }
    if (!found) {
        const int first = plat::AtoiC(plat::LoadString(401));
        const int last = plat::AtoiC(plat::LoadString(402));
        for (int entry = first; entry <= last && entry - first < 100; ++entry) {
            CCity* city = FindCity(plat::AtoiC(plat::LoadString(static_cast<uint32_t>(entry))));
            if (city)
                AddCitySite(city, FALSE);
        }
        m_loadedClockSlots.clear();
        m_bDefaultsStandIn = !m_heldClocks.empty();
    }
    const BOOL made = CreateTrays();
    m_loadedClockSlots.clear();
    TellHeldClocks();
    return made;
}

void CChronovistaCtrl::TellHeldClocks()
{
    if (m_heldClocks.empty())
        return;
    // The settings may hold up to a thousand of them: the box names a few.
    constexpr size_t kIdsNamed = 10;
    std::string ids;
    for (size_t i = 0; i < m_heldClocks.size() && i < kIdsNamed; ++i)
        ids += (ids.empty() ? "" : ", ") + std::to_string(m_heldClocks[i].cityId);
    if (m_heldClocks.size() > kIdsNamed)
        ids += plat::FormatC(" and %d more", static_cast<int>(m_heldClocks.size() - kIdsNamed));
    const bool one = m_heldClocks.size() == 1;
    std::string text =
        one ? plat::FormatC("A clock cannot be shown: its city (id %s) is not known, as happens when %s is "
                            "damaged or missing. The clock is kept in the settings and comes back once its "
                            "city is known again.",
                            ids.c_str(), kUserCityFile)
            : plat::FormatC("%d clocks cannot be shown: their cities (ids %s) are not known, as happens when %s "
                            "is damaged or missing. The clocks are kept in the settings and come back "
                            "once their cities are known again.",
                            static_cast<int>(m_heldClocks.size()), ids.c_str(), kUserCityFile);
    if (m_bDefaultsStandIn)
        text += " Meanwhile the default clocks are shown; they are saved only if you change them.";
    plat::MessageBox(this, text, "Chronovista", MB_OK | MB_ICONEXCLAMATION);
}

CCity* CChronovistaCtrl::FindCity(int32_t id) { return m_Places.FindCity(id); }

CClocksTray* CChronovistaCtrl::ClocksTray() const
{
    if (!m_pTrayContainer || m_nClocksTray < 0)
        return nullptr;
    return dynamic_cast<CClocksTray*>(m_pTrayContainer->GetTray(m_nClocksTray));
}

CClock* CChronovistaCtrl::GetClock(int index) const
{
    CClocksTray* tray = ClocksTray();
    return tray ? tray->GetClock(index) : nullptr;
}

int CChronovistaCtrl::GetClockCount() const
{
    CClocksTray* tray = ClocksTray();
    return tray ? tray->GetClockCount() : 0;
}

CClock* CChronovistaCtrl::FindClock(int32_t cityId) const
{
    const int n = GetClockCount();
    for (int i = 0; i < n; ++i) {
        CClock* clock = GetClock(i);
        if (clock && clock->GetCity() && clock->GetCity()->m_nId == cityId)
            return clock;
    }
    return n > 0 ? GetClock(n - 1) : nullptr;
}

void CChronovistaCtrl::AddCitySite(CCity* city, BOOL redraw)
{
    if (!m_pMapEngine || !city)
        return;
    CSiteObject* site = m_pMapEngine->AddSite(CitySiteFields(*city, 0, "Default"));
    if (!site)
        return;
    site->m_dwOwnerData = reinterpret_cast<uintptr_t>(city);
    site->m_crLabel = kLabelWhite;
    site->m_dwFlags |= kClockSiteFlags | kClockSiteLook;
    site->m_lObjectID = city->m_nId;
    if (redraw)
        m_pMapEngine->Refresh();
}

CSiteObject* CChronovistaCtrl::FindClockSite(const CCity* city) const
{
    if (!m_pMapEngine || !city)
        return nullptr;
    return dynamic_cast<CSiteObject*>(
        m_pMapEngine->FindObjectByOwner(kClockSiteFlags, reinterpret_cast<uintptr_t>(city)));
}

void CChronovistaCtrl::RemoveCitySite(CCity* city)
{
    CSiteObject* site = FindClockSite(city);
    if (!site)
        return;
    if (site == m_pHighlightSite)
        m_pHighlightSite = nullptr;
    m_pMapEngine->RemoveObject(site);
    m_pMapEngine->Refresh();
}

void CChronovistaCtrl::UpdateHomeClock(int index)
{
    CClocksTray* tray = ClocksTray();
    if (!m_pMapEngine || !tray || tray->GetClockCount() == 0)
        return;
    m_nHomeClock = std::clamp(index, 0, tray->GetClockCount() - 1);
    tray->UpdateMarkers(m_nHomeClock, -1);
}

void CChronovistaCtrl::UpdateLocalClock(int index)
{
    CClocksTray* tray = ClocksTray();
    if (!m_pMapEngine || !tray || tray->GetClockCount() == 0)
        return;
    m_nLocalClock = std::clamp(index, 0, tray->GetClockCount() - 1);
    tray->UpdateMarkers(-1, m_nLocalClock);
}

CCity* CChronovistaCtrl::ChooseCity()
{
    CCitySelectionDialog dlg(&m_Places, this);
    // The table keeps the new cities whatever button closes the dialog, and
    // the file has each as soon as it is added.
    dlg.m_OnCityAdded = [this] { SaveUserCities(); };
    const int result = dlg.DoModal();
    return result == IDOK ? dlg.m_pSelectedCity : nullptr;
}

void CChronovistaCtrl::ClockCityChosen(CClock* clock, CCity* previous)
{
    bool previousShown = false;
    for (int i = 0; i < GetClockCount(); ++i)
        previousShown = previousShown || GetClock(i)->GetCity() == previous;
    // The information trays follow a clock to its new city, unless another
    // clock still shows the old one.
    if (clock && previous && !previousShown) {
        if (CMoreInformationTray* info = MoreInformationTray(); info && info->GetClock().GetCity() == previous) {
            info->SetClock(clock);
            info->m_bRecompute = 1;
        }
        if (CTimeDifferenceTray* diff = TimeDifferenceTray()) {
            const bool left = diff->LeftClock().GetCity() == previous;
            const bool right = diff->RightClock().GetCity() == previous;
            if (left || right)
                diff->SetClocks(left ? clock : nullptr, right ? clock : nullptr);
        }
    }
    ClocksChanged();
}

void CChronovistaCtrl::ClocksChanged()
{
    // Settings and "UserCity.dat" agree with the clocks after every change.
    m_bDefaultsStandIn = false;
    if (m_bLoaded)
        SaveSettings();
}

int CChronovistaCtrl::RememberDisplayedTray()
{
    if (m_pTrayContainer)
        m_nDisplayedTrayIndex = m_pTrayContainer->GetSelectedTray();
    return m_nDisplayedTrayIndex;
}

// --- The map and the clocks meet -----------------------------------------

void CChronovistaCtrl::OnMapClick(int x, int y)
{
    if (!m_pMapEngine)
        return;
    // The same order as the site layer's hit test, so the clicked city is
    // the one whose label is highlighted.
    CGraphicObject* hit = m_pMapEngine->ObjectAt(x, y, kClockSiteFlags);
    if (!hit)
        return;
    const int n = GetClockCount();
    for (int i = 0; i < n; ++i) {
        CClock* clock = GetClock(i);
        if (clock && reinterpret_cast<uintptr_t>(clock->GetCity()) == hit->m_dwOwnerData) {
            OnShowMoreInformation(clock);
            return;
        }
    }
}

void CChronovistaCtrl::HighlightSiteAt(int x, int y)
{
    if (!m_pMapEngine || !m_bHoverEnabled)
        return;
    if (!PtInRect(m_pMapEngine->m_rcDraw, POINT{x, y}))
        return;
    CGraphicObject* hit = m_pMapEngine->ObjectAt(x, y, kClockSiteFlags);
    if (auto* site = dynamic_cast<CSiteObject*>(hit))
        HighlightSite(site);
    else
        ClearHighlight();
    m_bHighlightFromMap = true;
}

int CChronovistaCtrl::ClockIndexFromPoint(int x, int y) const
{
    CClocksTray* tray = ClocksTray();
    if (!tray || !m_pTrayContainer || m_pTrayContainer->GetSelectedTray() != m_nClocksTray)
        return -1;
    RECT rc;
    tray->GetClientRect(&rc);
    if (!PtInRect(rc, POINT{x, y}))
        return -1;
    return tray->SlotIndexAt(x);
}

void CChronovistaCtrl::HighlightClockCityAt(int x, int y)
{
    if (!m_pMapEngine || !m_bHoverEnabled)
        return;
    const int i = ClockIndexFromPoint(x, y);
    CClock* clock = (i >= 0 && i < GetClockCount()) ? GetClock(i) : nullptr;
    CSiteObject* site = clock ? FindClockSite(clock->GetCity()) : nullptr;
    if (site)
        HighlightSite(site);
    else
        ClearHighlight();
    m_bHighlightFromMap = false;
}

void CChronovistaCtrl::RepaintLabel(CSiteObject* site)
{
    if (!m_pMapEngine || !site)
        return;
    // Its label's look is what changed.
    site->Changed();
    RECT rc = site->m_rcLabel;
    m_pMapEngine->RedrawDirtyRects(&rc);
}

CSiteObject* CChronovistaCtrl::GetHighlightSite()
{
    // Any layer may have deleted the site meanwhile (the Delete key takes
    // the selected object of every layer).
    if (m_pHighlightSite && (!m_pMapEngine || m_pMapEngine->FindObject(m_pHighlightSite) < 0))
        m_pHighlightSite = nullptr;
    return m_pHighlightSite;
}

void CChronovistaCtrl::HighlightSite(CSiteObject* site)
{
    if (site == GetHighlightSite())
        return;
    if (m_pHighlightSite) {
        m_pHighlightSite->m_crLabel = kLabelWhite;
        m_pHighlightSite->m_bLabelRevealed = false;
        RepaintLabel(m_pHighlightSite);
    }
    // A label the map had no room for shows while the city is pointed at.
    site->m_crLabel = kLabelHighlight;
    site->m_bLabelRevealed = true;
    m_pHighlightSite = site;
    RepaintLabel(site);
}

void CChronovistaCtrl::ClearHighlight()
{
    if (!GetHighlightSite())
        return;
    CSiteObject* site = m_pHighlightSite;
    m_pHighlightSite = nullptr;
    site->m_crLabel = kLabelWhite;
    site->m_bLabelRevealed = false;
    RepaintLabel(site);
}

// --- Trays ----------------------------------------------------------------

BOOL CChronovistaCtrl::CreateTrays()
{
    using namespace appsettings;
    const CRegistryKey clockInfo = OpenSettingsKey(kClockInfoKey);
    const SettingsContext context;
    const int W = RectWidth(m_rcClient), H = RectHeight(m_rcClient);
    m_pTrayContainer = std::make_unique<CTrayContainer>();
    m_pTrayContainer->Create(RECT{0, H - kTrayStripHeight, W, H}, this, kTrayContainerId);

    // Clock n is the n-th clock site; its stored look, read once, or none
    // for the tray's new-clock look.
    std::vector<CCity*> cities;
    std::vector<std::optional<ClockFaceSettings>> looks;
    if (m_pMapEngine) {
        for (int i = 0; i < m_pMapEngine->GetObjectCount(); ++i) {
            CGraphicObject* object = m_pMapEngine->GetObject(i);
            if (!(object->m_dwFlags & kClockSiteFlags))
                continue;
            // A clock after one held back keeps its own look.
            const size_t n = cities.size();
            const int slot = n < m_loadedClockSlots.size() ? m_loadedClockSlots[n] : static_cast<int>(n);
            std::optional<ClockFaceSettings> look;
            if (clockInfo.IsOpen()) {
                if (const auto block = ReadClockSettingsBlock(clockInfo, slot))
                    look = ClockFaceSettings::Parse(block->data(), block->size());
            }
            cities.push_back(reinterpret_cast<CCity*>(object->m_dwOwnerData));
            looks.push_back(look);
        }
    }

    auto* clocks = new CClocksTray;
    clocks->SetControl(this);
    clocks->SetHost(this);
    clocks->SetChangeAll(ReadDword(clockInfo, SettingId::ChangeAll, context).value_or(0) ? TRUE : FALSE);
    clocks->SetNewClockLook(0x81, kFaceBitmap, kFaceDiameter);
    m_nClocksTray = m_pTrayContainer->AddTray(clocks, "Clocks");
    // The widest clock, measured with one scratch clock. Text measures the
    // same on any DC, and a memory DC leaves the control's own pixels
    // alone. Behind another tray shown first, the row is measured when
    // first needed, with the clocks' own cities then.
    auto widestOf = [this, looks](const std::vector<CCity*>& of) {
        int widest = 0;
        CDC dc;
        CClock scratch;
        for (size_t n = 0; n < of.size() && n < looks.size(); ++n) {
            if (n == 0)
                scratch.Create(this, 0, kFaceBitmap, kFaceDiameter, 1);
            scratch.SetCity(of[n]);
            if (looks[n])
                scratch.GetFace().ApplySettings(&*looks[n], FALSE);
            RECT rc{0, 0, 0, 0};
            scratch.CalcSize(&dc, &rc);
            widest = std::max(widest, static_cast<int>(RectWidth(rc)));
        }
        return widest;
    };
    if (m_nDisplayedTrayIndex != -1 && m_nDisplayedTrayIndex != m_nClocksTray) {
        clocks->LayOutRowLater([widestOf, clocks] {
            std::vector<CCity*> of;
            for (int n = 0; n < clocks->GetClockCount(); ++n)
                of.push_back(clocks->GetClock(n)->GetCity());
            return widestOf(of);
        });
    } else {
        clocks->SetSlotWidth(CClocksTray::SlotWidthFor(widestOf(cities)));
    }
    for (size_t n = 0; n < cities.size(); ++n)
        clocks->AddClock(cities[n], looks[n] ? &*looks[n] : nullptr, -1);
    const int count = clocks->GetClockCount();
    if (m_nHomeClock < 0 || m_nHomeClock >= count)
        m_nHomeClock = 0;
    if (m_nLocalClock < 0 || m_nLocalClock >= count)
        m_nLocalClock = 0;
    clocks->UpdateMarkers(m_nHomeClock, m_nLocalClock);

    const CRegistryKey general = OpenSettingsKey(kGeneralKey);
    if (general.IsOpen()) {
        SettingsContext ctx;
        ctx.slowMachine = IsSlowMachine(GetSystemMetrics(SM_SLOWMACHINE));
        m_nMapUpdateInterval = static_cast<int>(
            ReadDword(general, SettingId::MapUpdateInterval, ctx).value_or(kMapIntervalNormal));
        if (m_nMapUpdateInterval <= 0)
            m_nMapUpdateInterval = ctx.slowMachine ? kMapIntervalSlowMachine : kMapIntervalNormal;
    }
    CreateInformationTrays(general);

    if (m_nDisplayedTrayIndex != -1)
        m_pTrayContainer->ShowTray(m_nDisplayedTrayIndex < m_pTrayContainer->GetTrayCount()
                                       ? m_nDisplayedTrayIndex
                                       : m_pTrayContainer->GetTrayCount() - 1);
    return TRUE;
}

void CChronovistaCtrl::CreateInformationTrays(const CRegistryKey& general)
{
    using namespace appsettings;
    // The table's fallbacks: the home and local clocks' cities without the
    // key, the last clock's city without the value.
    auto cityOf = [this](int index) -> DWORD {
        const CClock* clock = GetClock(index);
        return clock && clock->GetCity() ? static_cast<DWORD>(clock->GetCity()->m_nId) : 0;
    };
    SettingsContext context;
    context.homeClockCity = cityOf(m_nHomeClock);
    context.localClockCity = cityOf(m_nLocalClock);
    context.lastClockCity = cityOf(GetClockCount() - 1);
    // A city that no clock shows gives the last clock (FindClock).
    auto storedClock = [&](SettingId id) -> CClock* {
        const auto city = ReadDword(general, id, context);
        return city ? FindClock(static_cast<int32_t>(*city)) : nullptr;
    };
    // The city of a held-back clock, which no clock shows this session.
    auto heldCity = [&](SettingId id) -> DWORD {
        const auto city = ReadDword(general, id, context);
        const bool held = city && std::any_of(m_heldClocks.begin(), m_heldClocks.end(),
                                              [&](const HeldClock& h) { return h.cityId == *city; });
        return held ? *city : 0;
    };
    m_heldTrayCities[kHeldTimeDiffLeft] = heldCity(SettingId::TimeDiffLeftClock);
    m_heldTrayCities[kHeldTimeDiffRight] = heldCity(SettingId::TimeDiffRightClock);
    m_heldTrayCities[kHeldMoreInfo] = heldCity(SettingId::AstronClock);

    // A tray behind the one shown at start is measured and laid out when
    // first needed or just after the first paint.
    auto shownLater = [this] {
        return m_nDisplayedTrayIndex != -1 && m_nDisplayedTrayIndex != m_pTrayContainer->GetTrayCount();
    };
    auto* timeDiff = new CTimeDifferenceTray;
    timeDiff->SetControl(this);
    timeDiff->SetHost(this);
    timeDiff->SetClockLook(kFaceBitmap, kFaceDiameter);
    if (shownLater())
        timeDiff->LayOutLater();
    m_nTimeDiffTray = m_pTrayContainer->AddTray(timeDiff, "Time Difference");
    CClock* left = storedClock(SettingId::TimeDiffLeftClock);
    CClock* right = storedClock(SettingId::TimeDiffRightClock);
    if (left && right)
        timeDiff->SetClocks(left, right);

    CDC dc;  // for measuring only
    auto* moreInfo = new CMoreInformationTray;
    moreInfo->SetControl(this);
    moreInfo->SetHost(this);
    moreInfo->SetClockLook(kFaceBitmap, kFaceDiameter, 100);
    if (shownLater())
        moreInfo->LayOutLater();
    m_nMoreInfoTray = m_pTrayContainer->AddTray(moreInfo, "More Information");
    if (CClock* clock = storedClock(SettingId::AstronClock))
        moreInfo->SetClock(clock);
    moreInfo->MeasureRows(&dc);

    // The About tray's paint draws all it shows, and nothing there ticks:
    // it keeps no pixels beside its picture until it slides. (The ticking
    // trays keep theirs: a tick then only copies what changed.)
    auto* about = new CAboutTray;
    about->SetSurfaceRetained(false);
    about->SetControl(this);
    const bool aboutLater = shownLater();
    if (aboutLater)
        about->LayOutLater();
    m_nAboutTray = m_pTrayContainer->AddTray(about, "About Chronovista");
    if (!aboutLater)
        about->MeasureTips(&dc);
}

CTimeDifferenceTray* CChronovistaCtrl::TimeDifferenceTray() const
{
    if (!m_pTrayContainer || m_nTimeDiffTray < 0)
        return nullptr;
    return dynamic_cast<CTimeDifferenceTray*>(m_pTrayContainer->GetTray(m_nTimeDiffTray));
}

CMoreInformationTray* CChronovistaCtrl::MoreInformationTray() const
{
    if (!m_pTrayContainer || m_nMoreInfoTray < 0)
        return nullptr;
    return dynamic_cast<CMoreInformationTray*>(m_pTrayContainer->GetTray(m_nMoreInfoTray));
}

CClock* CChronovistaCtrl::MoreInformationClock() const
{
    CMoreInformationTray* tray = MoreInformationTray();
    return tray ? &tray->GetClock() : nullptr;
}

CClock* CChronovistaCtrl::TimeDifferenceClock(bool right) const
{
    CTimeDifferenceTray* tray = TimeDifferenceTray();
    if (!tray)
        return nullptr;
    return right ? &tray->RightClock() : &tray->LeftClock();
}

void CChronovistaCtrl::ShowTimeDifference(CClock* home, CClock* clicked)
{
    plat::PostMessage(this, WM_SHOW_TIME_DIFFERENCE, reinterpret_cast<WPARAM>(home), reinterpret_cast<LPARAM>(clicked));
}

void CChronovistaCtrl::ShowMoreInformation(CClock* clock)
{
    plat::PostMessage(this, WM_SHOW_MORE_INFORMATION, 0, reinterpret_cast<LPARAM>(clock));
}

bool CChronovistaCtrl::IsClocksTrayClock(const CClock* clock) const
{
    const CClocksTray* tray = ClocksTray();
    return clock && tray && tray->IndexOf(clock) >= 0;
}

void CChronovistaCtrl::OnShowTimeDifference(CClock* home, CClock* clicked)
{
    CTimeDifferenceTray* tray = TimeDifferenceTray();
    if (!tray || !IsClocksTrayClock(home) || !IsClocksTrayClock(clicked))
        return;
    tray->SetClocks(home, clicked);
    m_heldTrayCities[kHeldTimeDiffLeft] = m_heldTrayCities[kHeldTimeDiffRight] = 0;
    m_pTrayContainer->ShowTray(m_nTimeDiffTray);
    // Kept at once, as the clocks are: a session killed later keeps it.
    SaveSettings();
}

void CChronovistaCtrl::OnShowMoreInformation(CClock* clock)
{
    CMoreInformationTray* tray = MoreInformationTray();
    if (!tray || !IsClocksTrayClock(clock))
        return;
    tray->SetClock(clock);
    tray->m_bRecompute = 1;
    m_heldTrayCities[kHeldMoreInfo] = 0;
    m_pTrayContainer->ShowTray(m_nMoreInfoTray);
    SaveSettings();
}

void CChronovistaCtrl::SetAboutInfo(const std::string& text, const std::string& buttonLabel,
                                    const std::string& dialogTitle)
{
    if (!m_pTrayContainer || m_nAboutTray < 0)
        return;
    auto* about = dynamic_cast<CAboutTray*>(m_pTrayContainer->GetTray(m_nAboutTray));
    if (!about)
        return;
    about->SetInfoButtonLabel(buttonLabel);
    about->m_strInfoDialogTitle = dialogTitle;
    about->SetInfoText(text);
}
