// Stateless drawing routines shared by the engine, its layers and the
// graphic objects: twips, key-colour and masked blits, symbol cells, dashed
// lines that continue across segments, polygon widening, label rounding.
#pragma once

#include <vector>

#include "mapengine/SymbolStrip.h"
#include "platform/base/wintypes.h"

class CBitmap;
class CDC;

// The dash patterns, indexed by line style: run lengths in line widths,
// alternating drawn and gap, ended by 0; 255 solid, 254 no line.
constexpr int kLineStyleCount = 10;
constexpr int kOfferedLineStyles = 8;
extern const char kDashPatterns[kLineStyleCount][9];

// The pattern of a style; a style outside the table draws solid.
const char* DashPatternForStyle(int style);

class CGOUtility {
public:
    static void SetDeviceResolution(CDC* dc);
    static int TwipsToPixelsX(int twips);
    static int TwipsToPixelsY(int twips);
    static int PixelsToTwipsX(int pixels);
    static int PixelsToTwipsY(int pixels);

    // Moves x by half a millionth away from zero, so that truncating it to
    // whole degrees, minutes or seconds is not spoiled by rounding error.
    static double NudgeAwayFromZero(double x);
    // Escape was pressed since the last look; no event is taken from the
    // queue.
    static BOOL IsEscapePressed();

    // The part of the DC's picture that drawing can change: its clip box
    // inside the picture, empty when none.
    static RECT DrawableBox(const CDC& dc);

    static BOOL DrawTransparent(CDC* dst, int x, int y, int w, int h, CDC* src, int xs, int ys, COLORREF key);
    // Copies src where the mask is white; keeps dst where it is black.
    static BOOL DrawMasked(CDC* dst, int x, int y, int cx, int cy, CDC* src, int xs, int ys, CBitmap* mask,
                           int xm, int ym);

    // Cell index of a symbol strip centred on the point; nothing outside
    // 0..22 or without a strip.
    static void DrawSymbolCell(CDC* dc, CBitmap* symbols, int index, const POINT* centre);

    // One segment of a dashed line; *phase carries the pattern position
    // into the next segment. A width below 1 counts as 1.
    static void DrawStyledLine(CDC* dc, int x1, int y1, int x2, int y2, int width, int* phase,
                               const char* pattern, COLORREF colour);

    // Moves each vertex d pixels along the outward normal of the edge to
    // its successor. A zero-length edge uses the previous edge's normal
    // (the vertex stays where no edge has a length).
    static std::vector<POINT> InflatePolygon(const POINT* points, int n, int d);

    // The pixel's centre lies inside the polygon (winding or alternate
    // fill), as it would in a polygon region; no region is built.
    static bool PointInPolygon(const POINT* points, int n, int x, int y, bool winding);
};
