// The base window of the trays in the strip below the map: a title, a
// background colour, its place in the strip, contents that may be wider
// than the window, and the operations through which the strip slides and
// notifies it.
#pragma once

#include <string>

#include "platform/base/wintypes.h"
#include "platform/ui/wnd/wnd.h"

class CClock;
class CTrayContainer;
class CChronovistaCtrl;

class CTray : public CWnd {
public:
    CTray();
    ~CTray() override;

    // Makes the tray a visible child of parent at rect (parent's client
    // coordinates). The rectangle is kept as the client rectangle until the
    // derived tray's OnCreate replaces it.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    UINT GetId() const { return m_nId; }
    // The strip the tray lives in; nullptr before it was added.
    CTrayContainer* GetContainer() const;
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    CChronovistaCtrl* GetControl() const { return m_pCtrl; }
    void SetControl(CChronovistaCtrl* ctrl) { m_pCtrl = ctrl; }
    int GetIndex() const { return m_nIndex; }
    void SetIndex(int index) { m_nIndex = index; }
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    // The readers of the contents' extent first lay out a tray that put its
    // layout off (CompletePendingLayout), which is why they are not const.
    int GetScrollStep()
    {
        CompletePendingLayout();
        return m_nScrollStep;
    }
    // A seam for the tests: the trays lay out their own step.
    void SetScrollStep(int step) { m_nScrollStep = step; }
    const RECT& GetContentRect()
    {
        CompletePendingLayout();
        return m_rcContent;
    }
    // 0, or negative once the contents are scrolled to the left.
    int GetScrollOffset() const { return m_nScrollOffset; }
    int GetContentRight()
    {
        CompletePendingLayout();
        return m_nContentRight;
    }
    // The tray's caption button stands in the strip's left group: this
    // tray is the shown one or one left of it.
    BOOL IsInLeftGroup() const { return m_bLeftGroup; }
    void SetLeftGroup(BOOL on) { m_bLeftGroup = on; }
    BOOL IsSlideRunning() const { return m_bSlideRunning; }
    // The strip has put the tray away (not merely not shown yet): a tick
    // then leaves a tray with no picture without one, and the paint that
    // shows it again draws all of it at the time then.
    bool IsPutAway() const { return isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide); }
    void SetSlideRunning(BOOL on) { m_bSlideRunning = on; }
    BOOL IsModified() const { return m_bModified; }
    void SetModified(BOOL modified) { m_bModified = modified; }

    // Scroll the contents by the scroll step in steps of `step` pixels
    // (-1: 5), each step painted at once; clip limits the pixels that move
    // (nullptr: the whole client area). A scroll step wider than the tray
    // (a long city name, a narrow window) would step over contents out of
    // reach: the contents then move half the tray's width at a time, and
    // no further than their end.
    virtual void SlideLeft(int step, const RECT* clip);
    virtual void SlideRight(int step, const RECT* clip);
    // A tray that puts its layout off until it is needed lays out here; the
    // strip's readers of the contents' extent call it first.
    virtual void CompletePendingLayout() {}
    virtual bool IsLayoutPending() const { return m_bLayoutPending; }
    // Puts the tray's layout off until it is needed or the first paint is
    // done, finishing one already put off first. For trays whose
    // CompletePendingLayout starts with TakePendingLayout.
    void LayOutLater();
    // Called before an arrow slides the contents.
    virtual void OnBeginSlide() {}
    // After a slide: the derived tray moves its own items by dx.
    virtual void ScrollContents(int dx) { (void)dx; }
    virtual void OnClockChanged(CClock* clock) { (void)clock; }
    // Lays the tray out; type (UINT)-1 is a direct call rather than a
    // size change.
    virtual void RecalcLayout(UINT type, int cx, int cy);

    static constexpr UINT kDirectLayout = static_cast<UINT>(-1);
    static constexpr int kDefaultScrollStep = 72;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    // A menu from the keyboard is placed by the layout: it is finished first.
    void OnContextMenu(CWnd* wnd, POINT screen) override;
    // Lays out through RecalcLayout. A derived tray that must not re-lay
    // out on a size change overrides this with CWnd::OnSize.
    void OnSize(UINT type, int cx, int cy) override;
    // A tray that put its layout off finishes it just after the first
    // paint, unless something needed it before.
    void CompleteLayoutAfterFirstPaint();
    // True once for a layout LayOutLater put off: the caller lays out now.
    bool TakePendingLayout()
    {
        const bool pending = m_bLayoutPending;
        m_bLayoutPending = false;
        return pending;
    }
    // The strip's arrows follow the contents' extent, when there is a strip.
    void UpdateContainerArrows();
    // How far a slide in the direction (-1 left, +1 right) moves the contents.
    int SlideDistance(int sign) const;

    UINT m_nId = 0;
    RECT m_rcClient{};
    bool m_bLayoutPending = false;
    std::string m_strTitle;
    CChronovistaCtrl* m_pCtrl = nullptr;
    int m_nIndex = 0;
    COLORREF m_crBackground;
    int m_nScrollStep = kDefaultScrollStep;
    // Set by the derived trays.
    RECT m_rcContent{};
    int m_nScrollOffset = 0;
    int m_nContentRight = 0;
    BOOL m_bLeftGroup = FALSE;
    BOOL m_bSlideRunning = FALSE;
    BOOL m_bModified = TRUE;

private:
    // One animated slide by the scroll step; sign -1 moves left.
    void Slide(int sign, int step, const RECT* clip);
};
