// What layers and objects see of the map they are drawn on: the view (its
// rectangles, transforms, projection, flags and periods) and the canvas
// (dirty rectangles, their redraw, the mask, the saved pictures). The engine
// is both; a layer or object never needs the engine itself.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "mapengine/GeoRect.h"
#include "mapengine/MapEngineFlags.h"
#include "mapengine/MapLayer.h"
#include "mapengine/ProjectionLib.h"
#include "platform/base/wintypes.h"
#include "platform/ui/gdi/dc.h"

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
    CDC* GetMaskDC() const { return m_pMaskDC.get(); }
    // Renders the whole view again.
    virtual void Refresh() = 0;
    // The site symbols, one cell after another.
    CBitmap& SymbolStrip() { return m_SymbolStrip; }

    DirtyRectList m_DirtyRects;
    // The render as it stood under the first object layer and under the
    // graticule: the partial repaints start from them.
    CBitmap m_ObjectLayerBase;
    CBitmap m_GridBase;
    // Drawn first under MEF_BACKGROUND; a value, so that the history may
    // drop the snapshot it came from.
    QImage m_Background;
    // While set, paints paint nothing and the invalid area waits.
    BOOL m_bSuspendPaint = FALSE;
    CBitmap m_SymbolStrip;
    // One bit per client pixel, alive only while a render or dirty repaint
    // runs: black is free, white taken by a site or object. The DC goes
    // first, as it holds the bitmap.
    std::unique_ptr<CBitmap> m_pMaskBitmap;
    std::unique_ptr<CDC> m_pMaskDC;
    // The last full render, shown again while nothing changed.
    BYTE m_bViewImageValid = 0;
    CBitmap m_SavedView;

protected:
    ~CMapCanvas() = default;
};

// The view state: plain values the engine keeps current, and the transforms.
class CMapView {
public:
    // Transforms between longitude/latitude and client coordinates:
    // linear over the extent, or through the projection string while
    // MEF_PROJECTED is set.
    void GeoToClient(double lon, double lat, int* x, int* y) const;
    void GeoToClient(double lon, double lat, POINT* pt) const { GeoToClient(lon, lat, &pt->x, &pt->y); }
    void GeoToClient(const GeoPoint& geo, POINT* pt) const { GeoToClient(geo.x, geo.y, &pt->x, &pt->y); }
    void GeoArrayToClient(const double* lonLatPairs, POINT* out, int count) const;
    // The numbers a view without a projection places points by, so that
    // points placed once can be placed again alike after the view moved.
    struct LinearPlacing {
        double x1 = 0.0;
        double y1 = 0.0;
        double scaleX = 1.0;
        double scaleY = 1.0;
        int border = 0;
    };
    LinearPlacing Linear() const
    {
        return LinearPlacing{m_Extent.x1, m_Extent.y1, m_dScaleX, m_dScaleY, BorderOffset()};
    }
    // What GeoArrayToClient gives without a projection, in such numbers.
    static void PlaceLinear(const LinearPlacing& placing, const double* lonLatPairs, POINT* out, int count);
    void GeoRectToClient(const CGeoRect& rect, RECT* out) const;
    void ClientToGeo(const int* x, const int* y, double* lon, double* lat) const;
    std::pair<double, double> ClientToGeoPoint(POINT pt) const;
    // Off a projected map ClientToGeo answers HUGE_VAL: such a point has no
    // place to be stored at.
    static bool HasPlace(double lon, double lat) { return std::isfinite(lon) && std::isfinite(lat); }
    static bool HasPlace(const std::pair<double, double>& geo) { return HasPlace(geo.first, geo.second); }
    // The narrowest view, about ten centimetres: halving further runs out of
    // the doubles' digits, and a view of no width or height has an infinite
    // scale that no Zoom Out can double back.
    static constexpr double kMinExtentDegrees = 1e-6;
    // Whether an extent can be a view: finite, and at least that wide and high.
    static bool IsViewExtent(const CGeoRect& r)
    {
        return HasPlace(r.x1, r.y1) && HasPlace(r.x2, r.y2) && std::fabs(r.x2 - r.x1) >= kMinExtentDegrees &&
               std::fabs(r.y1 - r.y2) >= kMinExtentDegrees;
    }
    CGeoRect ClientRectToGeo(const RECT& rc) const;
    // Border offset of client coordinates: the border width while the
    // border is shown, else 0.
    int BorderOffset() const { return (m_dwFlags & MEF_BORDER) ? m_nBorderWidth : 0; }

    // Moves the view (a viewport link). An extent that can be no view
    // (IsViewExtent) leaves the view as it was.
    virtual void SetProjection(const std::string& projection) = 0;
    virtual void SetExtent(double x1, double y1, double x2, double y2) = 0;
    virtual void UpdateView(BOOL recalc) = 0;

    // The window drawn into (null without one) and the window told of events.
    virtual CWnd* ViewWindow() const = 0;
    CWnd* GetOwner() const { return m_pOwner; }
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
    // Runs the projection string for the transforms and the fitting.
    mutable CProjectionLib m_Projection;
    // Plain mode: the home extent in client coordinates; keep-aspect mode:
    // what a whole-world extent fills, from (0, 0).
    RECT m_rcHome{0, 0, 0, 0};
    // The extents and projection were given before the window was made (or
    // read with the document), so creating it keeps them.
    BOOL m_bViewPreset = FALSE;
    // Kept with the view and its snapshots; nothing draws by it.
    int m_nViewOption = 1;
    // The world outline in client coordinates, and the window shape made
    // from it.
    std::vector<POINT> m_OutlinePoints;
    CRgn m_OutlineRgn;
    // There is no print path: drawing code that scales for a printer reads 1.
    int m_nPrinterScale = 1;
    CWnd* m_pOwner = nullptr;

protected:
    ~CMapView() = default;
};
