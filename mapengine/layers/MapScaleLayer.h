// The graticule and scale layer: a frame with scale bands, degree labels,
// hemisphere letters and time zones in the engine's border, and parallels
// and meridians over the map.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mapengine/MapLayer.h"
#include "platform/ui/gdi/gdiobjects.h"

// Layer flags.
enum MapScaleFlag : DWORD {
    MSF_HEMISPHERE = 0x1,
    MSF_GRID = 0x2,
    MSF_TIMEZONES = 0x4,
    MSF_INDEXCELLS = 0x8,
    MSF_NUMBERS = 0x10,
    MSF_AUTOSPACING = 0x20,
    MSF_OUTLINE = 0x40,
};

enum MapScaleStyle : int { MSS_RAISED = 0, MSS_FLAT = 1, MSS_SIMPLE = 2 };

// Degree label text of a meridian or parallel: "12°30\"45'E" and the like.
// wholeDegree tells whether the label names whole degrees only.
std::string FormatGraticuleLabel(double value, bool isLongitude, bool withHemisphere, bool* wholeDegree);
// The time-zone label for a zone whose west edge is at westEdge; short
// forms when the long text does not fit the zone.
std::string FormatZoneLabel(double westEdge, bool longFits);
// The automatic spacing for a visible longitude width, before fitting.
double AutomaticSpacing(double visibleWidth);
// Doubles the spacing until n labels fit (n = outer width / label width)
// over the engine's longitude width; never beyond 180 degrees.
double FitSpacing(double spacing, int outerWidth, int labelWidth, double engineWidth);
// Lines of one direction that one drawing pass draws at most.
constexpr double kMaxGraticuleLinesPerAxis = 2000.0;
// The spacing a pass draws at: the finest multiple of spacing that gives at
// most kMaxGraticuleLinesPerAxis lines over the spans (degrees; at most the
// world's).
double CapGraticuleSpacing(double spacing, double lonSpan, double latSpan);
// A spacing a user or a record gave: false for 0, negative or not finite;
// otherwise clamped to 1 second .. 90 degrees.
bool SanitizeSpacing(double* spacing);

class CMapScaleLayer : public CMapLayer {
    DECLARE_SERIAL(CMapScaleLayer)

public:
    CMapScaleLayer();

    void Serialize(CArchive& ar) override;
    BOOL Attach(const std::string& name) override;
    void Draw(CDC* pDC, const DirtyRectList* dirtyRects, uint32_t* pBits) override;
    // The graticule and scale sheet (GridScalePropertySheet.h); after OK
    // the layer takes its values and the map repaints.
    void ShowProperties() override;

    void CreateFonts();
    // Sets the engine's border width (and, while the engine shows its
    // border, its map rectangle) for the frame style.
    void LayOutBorder();
    // The spacing in use for the current view.
    double CurrentSpacing(CDC* dc) const;
    // The band rectangle: the outer rectangle inside the frame inset. Bands
    // lie just inside it, their labels between it and the window's edge.
    RECT BandFrame() const;
    // Called with a line's point count before its storage is taken; a test
    // makes it throw std::bad_alloc to stand for a failed allocation.
    static std::function<void(size_t points)>& LineAllocationHook();

    CFont m_HorzFont;
    CFont m_UpFont;
    CFont m_DownFont;
    RECT m_rcMap{0, 0, 0, 0};
    RECT m_rcOuter{0, 0, 0, 0};
    int m_nFrameInset = 16;
    int m_nBandOuter = 8;
    int m_nBandInner = 2;
    double m_dSpacing = 15.0;
    COLORREF m_crGrid = 0x808080;
    COLORREF m_crBackground;
    COLORREF m_crCorner;
    COLORREF m_crTimeBox;
    COLORREF m_crDarkBox;
    COLORREF m_crLightBox;
    int m_nStyle = MSS_RAISED;
    std::vector<POINT> m_OutlinePoints;
    std::vector<GeoPoint> m_OutlineGeo;

private:
    // The stretch of a scale edge that the last label drawn on it covers.
    class LabelRun {
    public:
        // A label centred here would overlap the last one if it were as
        // wide: it need not be measured.
        bool Covers(int centre) const { return m_bAny && centre + m_nHalf >= m_nLo && centre - m_nHalf <= m_nHi; }
        // Takes a label over [from, to] unless it overlaps the last one.
        bool Admit(int from, int to);

    private:
        bool m_bAny = false;
        int m_nLo = 0;
        int m_nHi = 0;
        int m_nHalf = 0;
    };

    void DrawFrame(CDC* dc);
    void DrawGraticule(CDC* dc);
    void DrawOutline(CDC* dc);
    // The latitude at which the top or bottom scale places the meridians:
    // the view's edge, unless the meridians meet there (a pole on the edge
    // of a projected map), then the latitude of the view nearest the
    // equator, where they lie apart.
    double ScaleLatitude(double edge) const;
    void FillLongitudeBox(CDC* dc, double x1, double x2, double lat, int y1, int y2, bool bottom,
                          bool* toggle) const;
    void FillLatitudeBox(CDC* dc, double lat1, double lat2, double lon, int x1, int x2, bool* toggle) const;
    // run: the side's labels so far, for thinning; null draws the label
    // whatever it overlaps (time zones).
    void DrawLongitudeLabel(CDC* dc, double x, double lat, int b, int c, bool top, LabelRun* run) const;
    void DrawLatitudeLabel(CDC* dc, double lat, double lon, int b, int c, bool left, LabelRun* run) const;
    // Draws the line of m_LinePairs; false when the drawing was stopped
    // (Escape).
    bool DrawPolyline(CDC* dc) const;
    // Empties the line's storage for a line from..to in steps of step.
    void StartLine(double from, double to, double step) const;
    void AddPoint(double lon, double lat) const;
    bool DrawParallel(CDC* dc, double lat, double west, double east, bool whole, double spacing) const;
    bool DrawMeridian(CDC* dc, double lon, double south, double north, bool whole, double spacing) const;
    // Either line; false when the pass must stop (Escape, or no memory for
    // the line, which has been reported).
    bool DrawLine(CDC* dc, bool parallel, double at, double from, double to, bool whole, double spacing) const;
    // Degrees between the points of a line.
    double PointStep(double spacing) const;
    void DrawCorners(CDC* dc) const;
    // The dividing cross of every inner quadtree cell in view.
    void DrawIndexCells(CDC* dc, double spacing) const;
    // false when the drawing was stopped (Escape).
    bool DrawCellCross(CDC* dc, const CGeoRect& cell, const CGeoRect& view, double spacing) const;
    void ComputeRectangles();
    bool ShowsScales() const;

    // Storage of the line being drawn, kept from line to line.
    mutable std::vector<double> m_LinePairs;
    mutable std::vector<POINT> m_LinePixels;
    mutable std::vector<POINT> m_LineStroke;
};
