// The world-clock control: the map (a map engine with the day-and-night
// shading and one site per clock city) above the strip of trays. It owns
// the engine, the trays and the place tables.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/clocks/ClocksTray.h"
#include "app/trays/InfoTrayHost.h"
#include "platform/ui/wnd/wnd.h"
#include "timecore/DisplayClock.h"
#include "timecore/PlaceStore.h"

class CMapEngine;
class CMoreInformationTray;
class CTimeDifferenceTray;
class CSiteObject;
class CTrayContainer;
class CTimePoint;

class CChronovistaCtrl : public CWnd, public CClocksTrayHost, public CInfoTrayHost {
    Q_OBJECT
public:
    CChronovistaCtrl();
    ~CChronovistaCtrl() override;

    // Creates the window as a child of parent; WM_CREATE reads the settings
    // and starts the map.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    BOOL Start();
    void Stop();
    // Has a helper read the shipped places from the program's first moment,
    // for the first control's start to take; one that comes before the
    // helper has begun reads them itself.
    static void LoadPlacesAhead();
    // The main window was closed or minimised: save, stop the map, hide the
    // trays. Show brings them back and rebuilds the map.
    void Hide();
    void Show();
    void RecalcLayout();

    void SetDrawOuterBorder(BOOL draw);
    void SetBorderWidth(int width);
    // A local time of the More Information tray's city to show instead of
    // the present, or null for the present.
    void SetDisplayTime(const CTimePoint* localTime);
    // What every clock, tray, chart and the map's day and night show.
    const CDisplayClock& DisplayClock() const { return m_DisplayClock; }
    const CDisplayClock* GetDisplayClock() const override { return &m_DisplayClock; }
    void SuspendMapDrawing(BOOL suspend);
    void ShowAbout();
    BOOL IsDatePickerAvailable() const override { return m_bDatePickerAvailable; }
    // The More Information buttons' dialogs, each for the tray's clock.
    void RunClockDialog(UINT command, CClock* clock) override;
    // The tray's clock shows the display clock's fixed instant while it is
    // fixed, and the map's day and night follow it.
    void DisplayClockChanged() override;
    // The About tray's info button, its dialog title and its text.
    void SetAboutInfo(const std::string& text, const std::string& buttonLabel, const std::string& dialogTitle);

    // Settings and place data.
    void LoadSettings();
    void SaveSettings();
    BOOL LoadDatabases();
    void LoadUserCities();
    void SaveUserCities();
    std::string GetUserCityPath() const;
    BOOL LoadClocks();
    BOOL CreateTrays();

    // Cities, clocks and their sites.
    CCity* FindCity(int32_t id) override;
    CCity* FindCity(int32_t id) const { return m_Places.FindCity(id); }
    CClock* FindClock(int32_t cityId) const;
    CClock* GetClock(int index) const override;
    int GetClockCount() const override;
    void AddCitySite(CCity* city, BOOL redraw) override;
    void RemoveCitySite(CCity* city) override;
    void SetHomeClockIndex(int index) override { m_nHomeClock = index; }
    void SetLocalClockIndex(int index) override { m_nLocalClock = index; }
    void UpdateHomeClock(int index) override;
    void UpdateLocalClock(int index) override;
    void ClockCityChosen(CClock* clock, CCity* previous) override;
    // Saved at once, so that a kill afterwards loses nothing.
    void ClocksChanged() override;
    int RememberDisplayedTray();
    // The City Selection dialog for the Clocks tray: the chosen city, null
    // after Cancel. Cities added in it are saved at once.
    bool CanChooseCity() const override { return true; }
    CCity* ChooseCity() override;
    // The Clocks tray's requests come back as the control's own posted
    // messages, handled once the tray's click or command is over.
    void ShowTimeDifference(CClock* home, CClock* clicked) override;
    void ShowMoreInformation(CClock* clock) override;

    // Hover and clicks on the map (engine client coordinates) and over the
    // Clocks tray (its client coordinates).
    void HighlightSiteAt(int x, int y);
    void HighlightClockCityAt(int x, int y) override;
    int ClockIndexFromPoint(int x, int y) const;
    void HighlightSite(CSiteObject* site);
    void ClearHighlight();
    // The site drawn in the highlight colour, null when none or gone.
    CSiteObject* GetHighlightSite();

    CMapEngine* GetMapEngine() const { return m_pMapEngine.get(); }
    CTrayContainer* GetTrayContainer() const { return m_pTrayContainer.get(); }
    CPlaceStore& Places() { return m_Places; }
    int GetMapUpdateInterval() const { return m_nMapUpdateInterval; }
    int GetHomeClockIndex() const { return m_nHomeClock; }
    int GetLocalClockIndex() const { return m_nLocalClock; }
    BOOL IsLoaded() const { return m_bLoaded; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    // Whether OnPaint draws: it then fills the client first.
    bool PaintDraws() const;
    void OnTimer(UINT_PTR id) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void OnTimeChange();
    // A posted clock may have been removed before its message came: only
    // one the Clocks tray still holds is shown.
    bool IsClocksTrayClock(const CClock* clock) const;
    void OnShowTimeDifference(CClock* home, CClock* clicked);
    void OnShowMoreInformation(CClock* clock);
    // The clock the More Information tray shows; null without that tray.
    CClock* MoreInformationClock() const;
    // The left or right clock of the Time Difference tray; null without it.
    CClock* TimeDifferenceClock(bool right) const;
    CTimeDifferenceTray* TimeDifferenceTray() const;
    CMoreInformationTray* MoreInformationTray() const;
    // The Time Difference, More Information and About trays.
    void CreateInformationTrays(const class CRegistryKey& general);
    void OnMapClick(int x, int y);
    CSiteObject* FindClockSite(const CCity* city) const;
    CClocksTray* ClocksTray() const;
    void RepaintLabel(CSiteObject* site);
    // Where each clock and each held-back clock goes in the stored list.
    std::vector<int> StoredClockOrder(int shown) const;
    void TellHeldClocks();

    // The trays and clocks point into the tables: they go first.
    CPlaceStore m_Places;
    std::unique_ptr<CTrayContainer> m_pTrayContainer;
    std::unique_ptr<CMapEngine> m_pMapEngine;
    CWnd* m_pParent = nullptr;
    BYTE m_bDatePickerAvailable = 1;
    BOOL m_bStarted = FALSE;
    BOOL m_bLoaded = FALSE;
    int m_nClocksTray = -1;
    int m_nTimeDiffTray = -1;
    int m_nMoreInfoTray = -1;
    int m_nAboutTray = -1;
    RECT m_rcClient{0, 0, 100, 100};
    // Set by the first size the control is given; m_rcClient is a
    // placeholder until then.
    bool m_bSized = false;
    UINT_PTR m_nTimerId = 0;
    int m_nLastMinute = 0;
    CSiteObject* m_pHighlightSite = nullptr;
    // Whether the map's hover, not a clock, chose the highlighted site.
    bool m_bHighlightFromMap = false;
    int m_nMapUpdateInterval = 2;
    // Fixed while a chosen display time is in force: ticks do nothing then.
    CDisplayClock m_DisplayClock;
    int m_nHomeClock = 0;
    int m_nLocalClock = 0;
    int m_nBorderWidth = 8;
    BOOL m_bDrawOuterBorder = TRUE;
    int m_nDisplayedTrayIndex = 3;
    BYTE m_bHoverEnabled = 0;
    // Set while a mouse event of the control's own window is dispatched.
    bool m_bOwnMouseEvent = false;
    // A damaged "UserCity.dat" that could not be kept aside is never
    // overwritten; the user hears once that the cities added stay unsaved.
    bool m_bUserCitiesDamaged = false;
    bool m_bToldUserCitiesUnsaved = false;
    size_t m_nUserCitiesRead = 0;
    bool m_bUserCitySaveFailed = false;

    // A stored clock whose city is not known (the user's city file damaged
    // or gone) is left out of the session but kept in the settings at its
    // place, with its look, so that it comes back with its city.
    struct HeldClock {
        int index;  // in the stored list
        DWORD cityId;
        std::optional<std::vector<BYTE>> look;
    };
    std::vector<HeldClock> m_heldClocks;
    // The city of a held-back clock that the Time Difference tray's left or
    // right clock, or the More Information tray's, was stored with: it is
    // saved again until the user shows another clock there. 0 for none.
    enum HeldTray { kHeldTimeDiffLeft, kHeldTimeDiffRight, kHeldMoreInfo, kHeldTrays };
    DWORD m_heldTrayCities[kHeldTrays] = {};
    // The default clocks stand in for stored ones none of which could be
    // shown: until the clocks are changed, a save keeps the stored list.
    bool m_bDefaultsStandIn = false;
    int m_nStoredHomeClock = 0;
    int m_nStoredLocalClock = 0;
    // The stored place of each clock site made at load, for its look.
    std::vector<int> m_loadedClockSlots;
};
