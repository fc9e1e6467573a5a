// What layers and objects see of the map they are drawn on: the view (its
// rectangles, transforms, flags and periods) and the canvas (dirty
// rectangles, their redraw, the mask). The engine implements both; a layer
// or object never needs the engine itself.
#pragma once

#include <string>
#include <utility>

#include "mapengine/GeoRect.h"
#include "mapengine/MapEngineFlags.h"
#include "platform/base/wintypes.h"

class CBitmap;
class CDC;
class CWnd;
class CMapDocument;

// The drawing surface shared by everything drawn over the object base.
class CMapCanvas {
public:
    // Marks a client rectangle for the next RedrawDirtyRects.
    virtual void AddDirtyRect(const RECT& r) = 0;
    // Redraws, over the object-layer base, every layer from the first object
    // layer up inside the dirty rectangles (or the one given), and shows them.
    virtual void RedrawDirtyRects(const RECT* rect = nullptr) = 0;
    // The mask DC while a render or dirty repaint runs, else null.
    virtual CDC* GetMaskDC() const = 0;
    // Renders the whole view again.
    virtual void Refresh() = 0;
    // The site symbols, one cell after another.
    virtual CBitmap& SymbolStrip() = 0;

protected:
    ~CMapCanvas() = default;
};

// The view state: plain values the engine keeps current, and the transforms.
class CMapView {
public:
    // Transforms between longitude/latitude and client coordinates.
    virtual void GeoToClient(double lon, double lat, int* x, int* y) const = 0;
    void GeoToClient(double lon, double lat, POINT* pt) const { GeoToClient(lon, lat, &pt->x, &pt->y); }
    void GeoToClient(const GeoPoint& geo, POINT* pt) const { GeoToClient(geo.x, geo.y, &pt->x, &pt->y); }
    virtual void GeoArrayToClient(const double* lonLatPairs, POINT* out, int count) const = 0;
    virtual void GeoRectToClient(const CGeoRect& rect, RECT* out) const = 0;
    virtual void ClientToGeo(const int* x, const int* y, double* lon, double* lat) const = 0;
    virtual std::pair<double, double> ClientToGeoPoint(POINT pt) const = 0;
    // Border offset of client coordinates: the border width while the
    // border is shown, else 0.
    int BorderOffset() const { return (m_dwFlags & MEF_BORDER) ? m_nBorderWidth : 0; }

    // Moves the view (a viewport link).
    virtual void SetProjection(const std::string& projection) = 0;
    virtual void SetExtent(double x1, double y1, double x2, double y2) = 0;
    virtual void UpdateView(BOOL recalc) = 0;

    // The window drawn into (null without one) and the window told of events.
    virtual CWnd* ViewWindow() const = 0;
    virtual CWnd* GetOwner() const = 0;
    // Sends a message to the owner through the view's window; 0 without one.
    virtual LRESULT SendToOwner(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // A long task's progress.
    virtual void BeginProgress(const char* text, int high, int low) = 0;
    virtual void StepProgress(int n) = 0;
    virtual void EndProgress() = 0;

    virtual CMapCanvas& Canvas() = 0;
    virtual CMapDocument& Document() = 0;
    virtual const CMapDocument& Document() const = 0;

    DWORD m_dwFlags = 0;    // MapEngineFlag bits
    DWORD m_dwOptions = 1;  // MapEngineOption bits
    DWORD m_dwPeriodMask = 0x555550;
    BOOL m_bDesignMode = FALSE;
    POINT m_ptLastRButtonUp{-1, -1};
    RECT m_rcClient{0, 0, 0, 0};
    RECT m_rcDraw{0, 0, 0, 0};
    CGeoRect m_Extent;
    CGeoRect m_HomeExtent;
    CGeoRect m_OutlineBoundary;
    int m_nBorderWidth = 0;
    double m_dScaleX = 1.0;
    double m_dScaleY = 1.0;
    std::string m_strProjection;
    double m_dProjScaleX = 0.0;
    double m_dProjScaleY = 0.0;
    double m_dProjSizeX = 0.0;
    double m_dProjSizeY = 0.0;
    double m_dProjOriginX = 0.0;
    double m_dProjOriginY = 0.0;

protected:
    ~CMapView() = default;
};
