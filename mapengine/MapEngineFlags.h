// Bits of the map engine's flags and options words.
#pragma once

#include "platform/base/wintypes.h"

enum MapEngineFlag : DWORD {
    MEF_KEEPASPECT = 0x1,         // one scale for x and y, extent padded to the window
    MEF_BORDER = 0x2,             // scales and border shown, map inset by the border
    MEF_PROJECTED = 0x4,          // transforms go through the projection
    MEF_DRAGGING = 0x8,
    MEF_ZOOMBOX = 0x10,
    MEF_SCROLLING = 0x20,
    MEF_RENDERDEFERRED = 0x40,
    MEF_NOSCROLLRENDER = 0x80,    // no render while scrolling without Ctrl
    MEF_SIZERELAYOUT = 0x100,     // size changes start a re-layout
    MEF_RENDERALLOWED = 0x200,
    MEF_FULLDRAG = 0x400,         // full-window drag was on at the last reset
    MEF_WIDTHLIMITS = 0x800,      // keep-aspect: the width set the scale
    MEF_RELAYOUTPENDING = 0x1000,
    MEF_QTSUBDIVIDE = 0x2000,
    MEF_QTMERGE = 0x4000,
    MEF_AUTOPROJSCALE = 0x8000,
    MEF_OUTLINESHAPE = 0x10000,
    MEF_CLIPTOMAP = 0x20000,
    MEF_BACKGROUND = 0x80000,
    MEF_NODEFER = 0x100000,       // no paint deferral, 1 ms re-layout
};

enum MapEngineOption : DWORD {
    MEO_SIMPLEMENU = 0x2,
    MEO_VIEWMENU = 0x4,
    MEO_SIMPLE2MENU = 0x8,
    MEO_CONTEXTMESSAGE = 0x10,
    MEO_MOUSECOPIES = 0x20,
};

// The one timer of the engine: re-layout or deferred paint.
constexpr UINT kMapEngineTimerId = 1;
constexpr UINT kRelayoutDelayMs = 100;
constexpr UINT kRelayoutDelayNoDeferMs = 1;
constexpr UINT kDeferUnfocusedMs = 2000;
constexpr UINT kDeferScrollingMs = 750;
// Qt reports no end of a scroll: one ends after this long without an event,
// timed by the engine's window beside the engine's own timer.
constexpr UINT kScrollQuietTimerId = 2;
constexpr UINT kScrollQuietMs = 150;

constexpr const char* kDefaultProjection = "+proj=gall +lon_0=0";
