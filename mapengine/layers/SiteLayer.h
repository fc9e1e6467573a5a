// The layer that puts place names on the map without letting labels
// overlap. At each rebuild it lays out the labels of the sites made from
// definitions (the clock cities) against the engine's mask: a place is
// free only where the mask is still black. Between rebuilds it redraws its
// sites and hands them the mouse.
#pragma once

#include <QImage>

#include "mapengine/MapLayer.h"
#include "platform/ui/gdi/gdiobjects.h"

class CGraphicObject;

// Results of ChooseLabelPosition.
constexpr int kLabelPlaced = 2;
constexpr int kLabelNoPlace = 1;

// Layer flags of the site layer.
constexpr DWORD SLF_REBUILD = 0x1;
constexpr DWORD SLF_MENUOPEN = 0x1000;

class CSiteMapLayer : public CMapLayer {
    DECLARE_SERIAL(CSiteMapLayer)

public:
    CSiteMapLayer();
    ~CSiteMapLayer() override;

    void Serialize(CArchive& ar) override;
    BOOL OnCommand(WPARAM wParam, UINT notifyCode, LPARAM lParam, POINT* lastRButtonUp) override;
    BOOL Attach(const std::string& name) override;
    void Draw(CDC* pDC, const DirtyRectList* dirtyRects, uint32_t* pBits) override;
    void OnMouseMove(CDC* pDC, UINT keyFlags, int x, int y) override;
    void OnLButtonDown(CDC* pDC, UINT keyFlags, int x, int y) override;
    void OnLButtonUp(CDC* pDC, UINT keyFlags, int x, int y) override;
    void OnRButtonDown(CDC* pDC, UINT keyFlags, int x, int y) override;
    void OnRButtonUp(CDC* pDC, UINT keyFlags, int x, int y) override;
    BOOL HitTest(int x, int y) override;

    void ShowSelectedProperties();

    // A rectangle is taken when a corner lies outside the client area
    // (right and bottom edges outside) or any mask pixel in it is white.
    // Without a mask only the client area counts.
    static bool IsSpaceTaken(const QImage* mask, const RECT& client, const RECT& rc);
    // Tries the sixteen places round the anchor (the near eight first) for
    // a label of the extent. kLabelPlaced with the free place, else
    // kLabelNoPlace with the last place tried.
    static int ChooseLabelPosition(const QImage* mask, const RECT& client, SIZE extent, POINT anchor,
                                   bool nearOnly, RECT* out);
    // The same with the text measured in the DC's current font and the
    // engine's mask and client area.
    int ChooseLabelPosition(CDC* dc, RECT* out, POINT anchor, const std::string& text, bool nearOnly) const;

    void LayOutLabels(CDC* dc);
    void LayOutDefinitionSites(CDC* dc);
    // The four label fonts for the DC's resolution: 9 pt bold, 9, 8, 7 pt.
    void CreateLabelFonts(CDC* dc);

    // The object the last hit test found, checked against the engine's
    // array; null when it is gone.
    CGraphicObject* HitObject() const { return Live(m_pHit); }

    std::string m_strSource;
    DWORD m_dwPeriodMask = 0;
    int m_nUnplaced = 0;
    CFont m_LabelFonts[4];
    LOGFONTA m_LabelLogFonts[4];
    COLORREF m_crBackground = 0;
    int m_nReserved = 0;

private:
    bool IsOwnObject(const CGraphicObject* o) const;
    CGraphicObject* Live(CGraphicObject* o) const;
    void Deselect(CGraphicObject* except);
    const QImage* MaskImage() const;
    RECT ClientArea() const;

    CGraphicObject* m_pHit = nullptr;
    CGraphicObject* m_pPressed = nullptr;
    CGraphicObject* m_pMenu = nullptr;
};
