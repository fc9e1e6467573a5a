// The strip below the map in which the trays live side by side, one in
// view at a time. Each tray has a vertical caption button: those of the
// trays up to the shown one stand at the left edge, the others at the
// right, and the shown tray fills the space between them below a band
// that holds two arrows for scrolling its contents.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/widgets/Tray.h"
#include "app/widgets/TrayButton.h"
#include "platform/base/wintypes.h"
#include "platform/ui/wnd/wnd.h"

class CClock;

class CTrayContainer : public CWnd {
public:
    static constexpr int kCaptionWidth = 20;
    static constexpr int kBandHeight = 20;
    static constexpr int kArrowSize = 16;
    static constexpr int kSlideStep = 30;
    static constexpr UINT kLeftArrowId = 300;
    static constexpr UINT kRightArrowId = 301;

    // Where everything stands for a client rectangle, n trays and shown
    // tray s (0 <= s < n). Without caption buttons (a single tray) the tray
    // fills the client area below the band.
    struct Layout {
        std::vector<RECT> buttons;
        RECT tray{};
        RECT leftArrow{};
        RECT rightArrow{};
    };
    static Layout ComputeLayout(const RECT& client, int trayCount, int shown, bool withButtons);

    CTrayContainer();
    ~CTrayContainer() override;

    // A visible child of parent at rect.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    UINT GetId() const { return m_nId; }

    // Takes ownership of the tray, creates its window and its caption
    // button, and gives its index. -1 when it could not be stored; the
    // caller then still owns it.
    int AddTray(CTray* tray, const std::string& title);
    // Slides tray i into view; an index without a tray changes nothing.
    void ShowTray(int i);
    // The shown tray's index, -1 before the first tray.
    int GetSelectedTray() const;
    void NotifyClockChanged(CClock* clock);
    // TRUE when the screen point lies on a caption button.
    BOOL IsOverCaptionButton(POINT screenPt) const;
    // Shows the right arrow when the tray's contents reach past its right
    // edge, the left one when they are scrolled. nullptr means the shown
    // tray; another tray than the shown one changes nothing.
    void UpdateArrows(CTray* tray = nullptr);
    // Places the buttons, the shown tray and the arrows for the selection.
    void RecalcLayout();

    int GetTrayCount() const { return static_cast<int>(m_trays.size()); }
    CTray* GetTray(int i) const;
    // The tray shown and the one before it, which the tests read.
    CTray* GetShownTray() const { return m_pShown; }
    CTray* GetPreviousTray() const { return m_pPrevious; }
    int GetCaptionButtonCount() const { return static_cast<int>(m_buttons.size()); }
    CTrayButton* GetCaptionButton(int i) const;
    CTrayButton& LeftArrow() { return m_leftArrow; }
    CTrayButton& RightArrow() { return m_rightArrow; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnTrayButtonClick(WPARAM sender);
    LRESULT OnClockTick();

    void SelectTray(CTrayButton* button, int i);
    // Gives the shown tray the keyboard when it takes it.
    void FocusShownTray();
    // Scroll the strip inside the scroll rectangle in steps of `step`
    // pixels, then lay out for the new selection.
    void SlideTraysLeft(int i, int step, const RECT& scroll);
    void SlideTraysRight(int i, int step, const RECT& scroll);

private:
    void SlideTrays(int sign, int i, int step, const RECT& scroll);
    // Whether the caption buttons keep their pixels between paints.
    void SetButtonsRetained(bool retained);
    RECT ChildRect(const QWidget* child) const;
    std::unique_ptr<CTrayButton> MakeCaptionButton(const RECT& rect, const std::string& caption);

    UINT m_nId = 0;
    CTray* m_pShown = nullptr;
    CTray* m_pPrevious = nullptr;
    std::vector<std::unique_ptr<CTray>> m_trays;
    std::vector<std::unique_ptr<CTrayButton>> m_buttons;
    CTrayButton m_leftArrow;
    CTrayButton m_rightArrow;
};
