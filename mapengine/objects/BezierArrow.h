// A filled arrow along a cubic curve on the map: a shaft that may taper,
// filled with a gradient from a start colour at the tail to a stop colour
// at the head (either end may be transparent), a triangular head fitted to
// the curve's end, and an optional border.
#pragma once

#include <vector>

#include "mapengine/objects/BezierObject.h"

// Curve steps an arrow may have; the head covers at least one of them.
constexpr int kMinArrowSteps = 2;
constexpr int kMaxArrowSteps = 10000;
constexpr int kMaxArrowBorder = 64;

class CBezierArrow : public CBezierObject {
    DECLARE_SERIAL(CBezierArrow)

public:
    CBezierArrow();
    ~CBezierArrow() override;

    // Writes schema 2; reads schemas 1 (without head steps) and 2.
    void Serialize(CArchive& ar) override;
    BOOL BeginCreate(BOOL loaded) override;
    void Draw(CDC* dc, const RECT* clip = nullptr) override;
    void DrawMask(CDC* dc) override;
    void ShowProperties() override;
    void ApplyProperties() override;

    // Grows the steps while the last one is longer than the head should be
    // (at most ten times), or lets the head cover more of the last steps
    // while they are too short.
    void FitHead();

    COLORREF m_crStart = 0xFFFFFF;
    COLORREF m_crStop = 0xFFFF00;
    BOOL m_bStartTransparent = FALSE;
    BOOL m_bStopTransparent = FALSE;
    COLORREF m_crBorder = 0;
    int m_nBorderWidth = 1;
    BOOL m_bGrows = FALSE;
    int m_nGrowFactor = 1;
    // One side out along the shaft, the head's wing, tip and wing, and the
    // other side back: 2 (steps - head steps) + 5 points.
    std::vector<POINT> m_Outline;
    int m_nSteps = 25;
    int m_nHeadSteps = 1;

protected:
    BOOL FlattenCurve(const POINT* points, int count) override;
    bool HitBody(int x, int y) override;
    void Reshape(CDC* dc) override;

private:
    void AddOutlineSegment(int k, POINT from, POINT to, double nx, double ny);
    void FillArrow(CDC* dc);
    void FillGradient(CDC* dc);
    // The shaft between steps i and i + 1.
    void Quad(int i, POINT* out) const;
    void FillPolygon(CDC* dc, const POINT* points, int count, COLORREF colour) const;
    // Lays the colour over what the DC shows with the opacity.
    static void BlendQuad(CDC* dc, const POINT* quad, COLORREF colour, double opacity, bool last);
    int ShaftSteps() const { return m_nSteps - m_nHeadSteps; }
    // Takes the values of the sheet after OK or Apply, and redraws.
    void TakeProperties(IObjectPropertySheet& sheet);
};
