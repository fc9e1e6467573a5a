// The base of every map layer. The engine owns its layers in one array and
// reaches them only through the virtual operations below: it draws them from
// the bottom up and offers commands, mouse, cursor and key events from the
// top down.
#pragma once

#include <string>
#include <vector>

#include "mapengine/GeoRect.h"
#include "platform/base/archive.h"
#include "platform/base/wintypes.h"

class CDC;
class CWnd;
class CMapView;

// Client rectangles that a partial repaint covers.
using DirtyRectList = std::vector<RECT>;

// Layer kinds.
enum MapLayerKind : LONG {
    MAPLAYER_SITE = 6,
    MAPLAYER_SCALE = 10,
    MAPLAYER_THEMATIC = 11,
    MAPLAYER_TIMESHADE = 14,
};

class CMapLayer : public CObject {
    DECLARE_SERIAL(CMapLayer)

public:
    CMapLayer();
    ~CMapLayer() override = default;

    void Serialize(CArchive& ar) override;

    // Returns TRUE when the layer handled the command.
    virtual BOOL OnCommand(WPARAM wParam, UINT notifyCode, LPARAM lParam, POINT* lastRButtonUp);
    virtual BOOL Attach(const std::string& name);
    // pBits: the 32-bit pixels of the off-screen image, or null.
    virtual void Draw(CDC* pDC, const DirtyRectList* dirtyRects, uint32_t* pBits);
    virtual void OnMouseMove(CDC* pDC, UINT keyFlags, int x, int y);
    virtual void OnLButtonDown(CDC* pDC, UINT keyFlags, int x, int y);
    virtual void OnLButtonUp(CDC* pDC, UINT keyFlags, int x, int y);
    virtual void OnLButtonDblClk(CDC* pDC, UINT keyFlags, int x, int y);
    virtual void OnRButtonDown(CDC* pDC, UINT keyFlags, int x, int y);
    virtual void OnRButtonUp(CDC* pDC, UINT keyFlags, int x, int y);
    virtual void OnRButtonDblClk(CDC* pDC, UINT keyFlags, int x, int y);
    virtual BOOL OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message);
    virtual void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    virtual BOOL HitTest(int x, int y);
    virtual void ShowProperties();

    std::string m_strName;
    LONG m_nKind = 0;
    std::string m_strKindName;
    DWORD m_dwFlags = 0;
    BOOL m_bVisible = FALSE;
    BOOL m_bActive = FALSE;
    BOOL m_bAttached = FALSE;
    double m_dScaleX = 0.0;
    double m_dScaleY = 0.0;
    RECT m_rcView;
    CMapView* m_pMapEngine = nullptr;
    RECT m_rcView2;
    CGeoRect m_Extent;
    CGeoRect m_HomeExtent;
};

// Text of the base layer's properties command.
extern const char* const kNoLayerPropertiesText;
