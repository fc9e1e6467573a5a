// The engine's window: a child widget with a retained surface that hands
// creation, size, timer and paint messages to its engine, and carries the
// two scroll bars.
#pragma once

#include <QPointer>
#include <QScrollBar>

#include "mapengine/engine/MapEngineWindow.h"
#include "platform/ui/wnd/wnd.h"

class CMapEngine;

constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;

class CMapEngineWnd : public CWnd, public IMapEngineWindow {
    Q_OBJECT
public:
    CMapEngineWnd(CMapEngine* engine, QWidget* parent);
    ~CMapEngineWnd() override;

    RECT MapClientRect() const override;
    void StartEngineTimer(UINT id, UINT ms) override;
    void KillEngineTimer(UINT id) override;
    void InvalidateAll() override;
    void SetScrollBars(const MapScrollInfo& horz, const MapScrollInfo& vert) override;
    void SetWindowRegion(const CRgn* region) override;
    std::unique_ptr<CDC> ClientDC() override;
    void ShowAgain(const RECT& rc) override;
    bool ParentHasFocus() const override;
    LRESULT SendToOwner(CWnd* owner, UINT message, WPARAM wParam, LPARAM lParam) override;
    void HoldPainting(bool held) override { SetPaintingHeld(held); }
    void DestroyForEngine() override;
    // Mouse, key, cursor and command messages go to the engine first.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    QScrollBar* HorzBar() const { return m_horz; }
    QScrollBar* VertBar() const { return m_vert; }

protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    // While the engine shows its object-layer base alone, each paint draws
    // the layers above it.
    bool PaintsOverSurface() const override;
    void OnPaintOver(CDC* dc, const QRegion& region) override;
    void OnSurfaceShown() override;
    // Qt says when the mouse has gone; the engine hears it as WM_MOUSELEAVE.
    void leaveEvent(QEvent* e) override;

private:
    void PlaceScrollBars();
    void ScrollAction(int bar, int action);
    void EndScroll(int bar);

    CMapEngine* m_pEngine;
    QScrollBar* m_horz;
    QScrollBar* m_vert;
    // Qt reports no end of a scroll: a release or a quiet spell
    // (kScrollQuietTimerId) ends the one on this bar.
    int m_scrollBar = -1;
};
