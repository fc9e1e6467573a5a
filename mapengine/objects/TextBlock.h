// A box of text on the map, like a callout: a rectangle with a border and a
// fill, a text wrapped inside whose font height is fitted to the box, and
// optionally a pointer from the box to an anchor point. With Automatic on
// the corners and the anchor are kept in degrees and follow the map; with it
// off they are kept in client pixels and stay put on the window.
#pragma once

#include <string>

#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/ObjectPropertySheet.h"

// Drag modes and hit parts of a text block.
constexpr int kBlockPartNone = 0;
constexpr int kBlockPartBox = 1;
constexpr int kBlockPartPointer = 2;
constexpr int kBlockPartHandle = 4;
constexpr int kBlockPartAnchor = 8;

// Anchor sides: where the anchor lies seen from the box.
constexpr int kAnchorAbove = 1;
constexpr int kAnchorLeft = 2;
constexpr int kAnchorBelow = 4;
constexpr int kAnchorRight = 8;
constexpr int kAnchorInside = 0x1000;

// Font heights a fitted text goes up to, in pixels.
constexpr int kMaxBlockFontHeight = 1000;

class CTextBlock : public CGraphicObject {
    DECLARE_SERIAL(CTextBlock)

public:
    CTextBlock();
    ~CTextBlock() override;

    void Serialize(CArchive& ar) override;
    BOOL OnCommand(UINT id, const POINT* click = nullptr) override;
    BOOL BeginCreate(BOOL loaded) override;
    void Draw(CDC* dc, const RECT* clip = nullptr) override;
    void DrawMask(CDC* dc) override;
    void OnMouseMove(CDC* dc, UINT keys, int x, int y) override;
    void OnLButtonDown(CDC* dc, UINT keys, int x, int y) override;
    void OnLButtonUp(CDC* dc, UINT keys, int x, int y) override;
    void OnRButtonDown(CDC* dc, UINT keys, int x, int y) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message, int x, int y) override;
    BOOL HitTest(int x, int y) override;
    void ShowProperties() override;
    void ApplyProperties() override;

    // The box and anchor in client pixels, from the degrees with Automatic
    // on, else as kept.
    void GetGeometry(RECT* box, POINT* anchor) const;
    // Keeps them in degrees with Automatic on, else in pixels.
    void SetGeometry(const RECT& box, const POINT& anchor);
    // Switches Automatic and keeps the block where it is on the window.
    void SetAutomatic(bool on);

    int HitTestPart(int x, int y) const;
    // Handle under the point, 0 to 7 (corners, then edge middles), or -1.
    int HandleAt(int x, int y) const;

    // Fits lf's height to the largest that wraps the text into the box;
    // the widest line and the height of the text when asked for. Fonts
    // measure alike on every surface (all are 96 DPI).
    static void FitText(const std::string& text, LOGFONTA& lf, int left, int top, int right, int bottom,
                        int* width, int* height);
    static int GetAnchorSide(int left, int top, int right, int bottom, int ax, int ay);
    // The 8 points of the box, with a pointer to the anchor on its side.
    static void BuildOutline(int left, int top, int right, int bottom, int ax, int ay, int side, POINT* out);

    COLORREF m_crFill = 0xC0C0C0;
    COLORREF m_crText = 0;
    COLORREF m_crBorder = 0;
    BOOL m_bTransparent = FALSE;
    BOOL m_bBorder = TRUE;
    BOOL m_bAnchor = TRUE;
    BOOL m_bCenterVertically = FALSE;
    // 0 left, 1 centred, 2 right; anything else (the page stores -1 for no
    // choice) draws as left.
    int m_nAlignment = 0;
    int m_nBorderWidth = 1;
    std::string m_strDisplayText = "This is text in the box";
    // The property sheet while it is open (not owned).
    IObjectPropertySheet* m_pPropertySheet = nullptr;
    int m_nHandleSize = 2;
    int m_nAnchorSide = 0;
    int m_nDragMode = 0;
    POINT m_ptDown{0, 0};
    POINT m_ptLastDrag{-1, -1};
    CFont m_Font;
    LOGFONTA m_LogFont;
    double m_GeoTopLeft[2] = {0, 0};
    double m_GeoBottomRight[2] = {0, 0};
    double m_GeoAnchor[2] = {0, 0};
    RECT m_rcBox{0, 0, 0, 0};
    POINT m_ptAnchor{0, 0};
    RECT m_rcLastBox{0, 0, 0, 0};

private:
    void Place(CDC* dc, int x, int y);
    // The box and anchor a drag to the point gives; the anchor check may
    // keep the last accepted box.
    void DraggedGeometry(int x, int y, RECT* box, POINT* anchor);
    RECT MoveBox(const RECT& box, const POINT& anchor, int dx, int dy);
    RECT ResizeBox(const RECT& box, const POINT& anchor, int handle, int dx, int dy);
    RECT AcceptBox(const RECT& moved, const POINT& anchor);
    void DrawFeedback(CDC* dc, const RECT& box, const POINT& anchor) const;
    RECT BoundsOf(const RECT& box, const POINT& anchor) const;
    int HandleHalfSize() const;
    bool DragModeActs() const;
    // Takes the values of the sheet after OK or Apply, and redraws.
    void TakeProperties(IObjectPropertySheet& sheet);

    bool m_bMaskPass = false;
    // The last fit the paint made: the mask pass and repaints of an
    // unchanged block reuse it instead of searching the font sizes again.
    struct FitMemo {
        bool valid = false;
        std::string text;
        LOGFONTA font;  // with the height left out, since the fit sets it
        RECT area{0, 0, 0, 0};
        LONG fontHeight = 0;
        int textHeight = 0;
    };
    FitMemo m_Fit;
};
