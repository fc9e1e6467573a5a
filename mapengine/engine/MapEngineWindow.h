// What the engine asks of its window. The window is a widget with a
// retained surface; the engine's model and transforms never need one.
#pragma once

#include <memory>

#include "platform/base/wintypes.h"

class CDC;
class CRgn;
class CWnd;
struct MapScrollInfo;

class IMapEngineWindow {
public:
    virtual ~IMapEngineWindow() = default;
    // The client area less the scroll bars that are shown.
    virtual RECT MapClientRect() const = 0;
    virtual void StartEngineTimer(UINT id, UINT ms) = 0;
    virtual void KillEngineTimer(UINT id) = 0;
    virtual void InvalidateAll() = 0;
    virtual void SetScrollBars(const MapScrollInfo& horz, const MapScrollInfo& vert) = 0;
    // Null removes the window region.
    virtual void SetWindowRegion(const CRgn* region) = 0;
    // Draws on the retained surface outside a paint.
    virtual std::unique_ptr<CDC> ClientDC() = 0;
    // Has the area shown again at the next paint, from the surface as it
    // stands: nothing of it becomes invalid.
    virtual void ShowAgain(const RECT& rc) = 0;
    // Whether the window with the keyboard focus is the engine's parent.
    virtual bool ParentHasFocus() const = 0;
    // Sends a message to the engine's owner at once.
    virtual LRESULT SendToOwner(CWnd* owner, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // While held, paints only copy and the invalid area stays invalid.
    virtual void HoldPainting(bool held) = 0;
    // The engine is going away: forget it and close the window.
    virtual void DestroyForEngine() = 0;
};
