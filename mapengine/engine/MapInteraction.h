// What the engine keeps of the user's work on the map while it goes on: a
// drag and the layer holding the mouse, the cursor's position, the scroll
// bars, the one-shot timer, the active layer and the Back/Forward history.
// Layers and objects never see it; the engine is this part as it is its
// view, canvas and document.
#pragma once

#include <string>

#include <QImage>

#include "mapengine/engine/WeblikeNavigator.h"
#include "platform/base/wintypes.h"

// One scroll bar's state in Windows terms: positions run from nMin to
// nMax - nPage + 1.
struct MapScrollInfo {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
    // Windows shows a bar only while its page is smaller than its range.
    bool Shown() const { return nPage <= nMax - nMin; }
};

struct CMapInteraction {
    // The degree texts of the last mouse position.
    std::string m_strCursorLat;
    std::string m_strCursorLon;
    // -1 moves the outline, 8 is the zoom box.
    int m_nDragKind = -1;
    // The layer that took the mouse and has it until the button goes up.
    int m_nCaptureLayer = -1;
    // Set by FindActiveLayer after each render.
    int m_nActiveLayerKind = -1;
    int m_nActiveLayerIndex = -1;
    // The one-shot re-layout or deferred-paint timer (0 when none runs) and
    // the interval it was started with.
    UINT m_nTimerID = 0;
    UINT m_nTimerMs = 0;
    RECT m_rcDragRef{0, 0, 0, 0};
    RECT m_rcRubberBand{0, 0, 0, 0};
    RECT m_rcDragStart{-1, -1, -1, -1};
    // The rubber band is on the surface.
    bool m_bBandDrawn = false;
    // What the mouse handlers draw on without a window.
    QImage m_InputScratch;
    // The scroll bars as last set.
    MapScrollInfo m_hScroll;
    MapScrollInfo m_vScroll;
    CWeblikeNavigator m_Navigator;
};
