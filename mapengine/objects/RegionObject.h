// A filled area on the map made of one or more closed outlines. In the
// design view it shows a cross-hatch in its fill colour, so the map stays
// visible while it is edited; outside it, its area tints the map beneath
// like coloured glass (each pixel multiplied by the fill colour).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/ObjectPropertySheet.h"
#include "mapengine/objects/Region.h"
#include "platform/ui/gdi/rowspans.h"

class CRegionObject : public CGraphicObject {
    DECLARE_SERIAL(CRegionObject)

public:
    CRegionObject();
    ~CRegionObject() override;

    void Serialize(CArchive& ar) override;
    BOOL OnCommand(UINT id, const POINT* click = nullptr) override;
    int GetContextMenuIndex() const override;
    BOOL BeginCreate(BOOL loaded) override;
    void Draw(CDC* dc, const RECT* clip = nullptr) override;
    // Flattens the outlines and, for the tint, finds the pixels they cover.
    void PrepareDraw(const RECT& visible, const RECT* clip) override;
    bool DrawWantsPreparing() const override;
    void PrefetchDraw(int step) const override;
    bool LastDrawingKept(std::vector<KeptLaying>& layings) const override;
    void FillMask(CDC* dc, COLORREF colour) override;
    BOOL BuildContextMenu(CObjectMenu* menu, int x, int y) override;
    void OnMouseMove(CDC* dc, UINT keys, int x, int y) override;
    void OnLButtonDown(CDC* dc, UINT keys, int x, int y) override;
    void OnLButtonUp(CDC* dc, UINT keys, int x, int y) override;
    void OnRButtonDown(CDC* dc, UINT keys, int x, int y) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message, int x, int y) override;
    BOOL HitTest(int x, int y) override;
    // The Point or Line page leads when the engine's last right-button
    // release hit a vertex or a segment.
    void ShowProperties() override;
    void ApplyProperties() override;

    // A new outline: the 100 x 40 pixel rectangle of four cusp curves
    // centred on the client point.
    // Null, adding nothing, where the outline would reach off the map.
    CRegion* AddRectangleOutline(int x, int y);
    // Flattens every outline; the bounds hold them all, grown by twice the
    // tolerance.
    void UpdateBounds();
    // The union of the outlines' last bounds, grown by twice the tolerance.
    RECT OutlineBounds() const;
    // The same without the margin.
    RECT OutlineSpan() const;
    // The first outline hit (tolerance while selected, else exact) becomes
    // the selected one; kind -1 when none is hit.
    RegionHit HitTestPart(int x, int y);
    // entry v = v x the fill colour's component / 255.
    void BuildTintTables();
    // Makes every flattened outline into one path.
    RegionPath Path(int dx, int dy) const;

    CRegion* SelectedRegion() const;
    int GetRegionCount() const { return static_cast<int>(m_Regions.size()); }
    CRegion* GetRegion(int i) const;
    CRegion* AppendRegion(std::unique_ptr<CRegion> region);

    std::vector<std::unique_ptr<CRegion>> m_Regions;
    COLORREF m_crFill = 0x50C8C8;
    BOOL m_bTransparent = FALSE;
    std::array<BYTE, 256> m_TintRed{};
    std::array<BYTE, 256> m_TintGreen{};
    std::array<BYTE, 256> m_TintBlue{};
    int m_nSelectedRegion = -1;
    int m_nSelectedVertex = -1;
    // The property sheet while it is open (not owned).
    IObjectPropertySheet* m_pPropertySheet = nullptr;
    int m_nTolerance = 3;

private:
    // Multiplies the map under the outlines by the fill colour.
    void DrawTint(CDC* dc, const RECT* clip);
    // The part of visible (and of clip) the tint may change; false when
    // none.
    bool TintArea(const RECT& visible, const RECT* clip, RECT& area) const;
    // How the outlines of the last flattening draw, all taken together.
    CRegion::FlatLook OutlinesLook() const;
    // Keeps the pixels inside the outlines' path and those of its one-pixel
    // outline, while their flattenings stay the same; false when the path
    // is empty or reaches too far to keep them.
    bool KeepPathRuns();
    // The kept pixels were made from the outlines' flattenings as they are.
    bool PathRunsHold() const;
    void Place(CDC* dc, int x, int y);
    void SelectHit(const RegionHit& hit);
    void AddBoundsToDirty();
    // The hit at the engine's last right-button release, selecting its
    // outline; kind none unless it names a vertex of that outline.
    RegionHit PropertiesHit();
    void TakeProperties(IObjectPropertySheet& sheet, const RegionHit& hit);

    struct PathRuns {
        bool known = false;
        std::vector<uint64_t> stamps;  // of the outlines whose rings made them
        // The inside's pixels and those of the one-pixel outline.
        plat::RowSpans rows;
    };
    PathRuns m_PathRuns;
    // How the last Draw went: whole and with nothing but the kept runs
    // (laid when the area is not empty), for LastDrawingKept.
    struct LastDrawing {
        bool kept = false;
        bool laid = false;
        QRect area;
        bool outline = false;
        COLORREF colour = 0;
    };
    LastDrawing m_LastDrawing;
    // The colour the tint tables multiply by.
    COLORREF m_crTint = 0;
};
