// What curved text and curved arrows share: a cubic curve of four control
// points kept in longitude and latitude, placed by four clicks, drawn with
// its handles while selected, and reshaped by dragging the whole object or
// one control point. The two kinds differ in what they lay along the curve.
#pragma once

#include <vector>

#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/ObjectPropertySheet.h"

constexpr int kBezierDegree = 3;
constexpr int kBezierPoints = kBezierDegree + 1;

// Hit kinds of a curve object's press.
constexpr int kBezierHitNone = -1;
constexpr int kBezierHitBody = 0;
constexpr int kBezierHitControl = 1;

class CBezierObject : public CGraphicObject {
public:
    BOOL OnCommand(UINT id, const POINT* click = nullptr) override;
    void OnMouseMove(CDC* dc, UINT keys, int x, int y) override;
    void OnLButtonDown(CDC* dc, UINT keys, int x, int y) override;
    void OnLButtonUp(CDC* dc, UINT keys, int x, int y) override;
    void OnRButtonDown(CDC* dc, UINT keys, int x, int y) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message, int x, int y) override;
    BOOL HitTest(int x, int y) override;

    // (kind, control index) under the point: the control points in design
    // mode, then the body; kind -1 for nothing.
    int HitTestPart(int x, int y, int* index);
    // The handles and the curve in XOR: drawing them twice removes them.
    void DrawEditFeedback(CDC* dc, const POINT* points);

    // The refusal test of a flattening: the count must fit the degree.
    static bool CountFitsDegree(int degree, int count);
    // The cubic at j / n by de Casteljau, weights (n - j) and j over n.
    static void Evaluate(const POINT* controls, int n, int j, double* x, double* y);

    // Control points in client pixels and in degrees (longitude, latitude).
    POINT m_ClientPoints[kBezierPoints]{};
    double m_GeoPoints[kBezierPoints][2]{};
    int m_nPoints = 0;
    int m_nDegree = kBezierDegree;
    // The curve as last flattened.
    std::vector<POINT> m_CurvePoints;

    // Drag state.
    POINT m_DragPoints[kBezierPoints]{};
    POINT m_ptDown{0, 0};
    POINT m_ptLastDrag{-1, -1};
    int m_nHitKind = kBezierHitNone;
    int m_nHitIndex = -1;
    // The property sheet while it is open (not owned).
    IObjectPropertySheet* m_pPropertySheet = nullptr;

protected:
    // Flattens the curve of these control points into m_CurvePoints (and
    // whatever else the kind lays along it); FALSE draws nothing.
    virtual BOOL FlattenCurve(const POINT* points, int count) = 0;
    virtual bool HitBody(int x, int y) = 0;
    // The shape and the bounds again after the control points moved.
    virtual void Reshape(CDC* dc) = 0;

    // Placing: takes the mouse and shows the kind's placing cursor.
    void BeginPlacing(int cursorId);
    // One placing click; the fourth completes the curve and draws it.
    void PlaceClick(CDC* dc, int x, int y);
    // Client points of the placed geographic points, pulled in from the
    // edges of int so that pixel sums cannot overflow.
    void ProjectPoints();
    // The placed client points and the extra points, grown by 4 pixels.
    void BoundsAround(const std::vector<POINT>& extra);
    // The record's curve part: degree, placed count, then (after the
    // kind's fields between) the points. Every control point is written,
    // unplaced ones as 0, 0, so that readers always find degree + 1.
    void WriteCurveHeader(CArchive& ar) const;
    static void ReadCurveHeader(CArchive& ar, int* degree, int* placed);
    void WriteGeoPoints(CArchive& ar) const;
    static void ReadGeoPoints(CArchive& ar, double (*points)[2]);
    // The object's bounds as the dirty area, before and after a change.
    void AddBoundsUnion(const RECT& before);

private:
    void DragStep(int x, int y);
};
