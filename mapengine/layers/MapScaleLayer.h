// The graticule and scale layer: a frame with scale bands, degree labels,
// hemisphere letters and time zones in the engine's border, and parallels
// and meridians over the map.
#pragma once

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

    void CreateFonts();
    // Sets the engine's border width (and, while the engine shows its
    // border, its map rectangle) for the frame style.
    void LayOutBorder();
    // The spacing in use for the current view.
    double CurrentSpacing(CDC* dc) const;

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
    struct Bands;
    void DrawFrame(CDC* dc);
    void DrawGraticule(CDC* dc);
    void DrawOutline(CDC* dc);
    void FillLongitudeBox(CDC* dc, double x1, double x2, double lat, int y1, int y2, bool bottom,
                          bool* toggle) const;
    void FillLatitudeBox(CDC* dc, double lat1, double lat2, double lon, int x1, int x2, bool* toggle) const;
    void DrawLongitudeLabel(CDC* dc, double x, double lat, int b, int c, bool top, double spacing) const;
    void DrawLatitudeLabel(CDC* dc, double lat, double lon, int b, int c, bool left, double spacing) const;
    // false when the drawing was stopped (Escape).
    bool DrawPolyline(CDC* dc, const std::vector<GeoPoint>& points) const;
    bool DrawParallel(CDC* dc, double lat, double west, double east, bool whole, double spacing) const;
    bool DrawMeridian(CDC* dc, double lon, double south, double north, bool whole, double spacing) const;
    void DrawCorners(CDC* dc) const;
    // The dividing cross of every inner quadtree cell in view.
    void DrawIndexCells(CDC* dc, double spacing) const;
    // false when the drawing was stopped (Escape).
    bool DrawCellCross(CDC* dc, const CGeoRect& cell, const CGeoRect& view, double spacing) const;
    void ComputeRectangles();
    bool ShowsScales() const;
};
