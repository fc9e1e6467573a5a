// The layer that puts place names on the map without letting labels
// overlap. At each rebuild it lays out, against the engine's mask (a place
// is free only where the mask is still black), the curved names and the
// populated places of the feature file that its filter lets through, then
// the labels of the sites made from definitions (the clock cities).
// Between rebuilds it redraws its sites and hands them the mouse.
#pragma once

#include <array>
#include <vector>

#include <QImage>

#include "mapengine/FeatureCodes.h"
#include "mapengine/FeatureFilter.h"
#include "mapengine/MapLayer.h"
#include "platform/ui/gdi/gdiobjects.h"

class CGraphicObject;
struct FeatureRecord;

// Results of ChooseLabelPosition.
constexpr int kLabelPlaced = 2;
constexpr int kLabelNoPlace = 1;
constexpr int kLabelPlaces = 16;
// Results of PlaceFeatureSite.
constexpr int kSiteOutOfMemory = 0;
constexpr int kSiteNotPlaced = 1;
constexpr int kSitePlaced = 3;

extern const char* const kCurvedNameMemoryText;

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
    // The sixteen places round the anchor for a label of the extent, in
    // the order they are tried.
    static std::array<RECT, kLabelPlaces> LabelPlaces(SIZE extent, POINT anchor);
    // One label to place: its anchor and extent; on return its place, and
    // whether it is free.
    struct LabelRequest {
        POINT anchor{0, 0};
        SIZE extent{0, 0};
        RECT label{0, 0, 0, 0};
        bool placed = false;
    };
    // Places the labels, in order, each where the mask is free and no label
    // placed before lies. A label that finds no such place may take one of
    // a single earlier label that can move to another free place of its
    // own. One left without a place keeps its last place tried.
    static void PlaceLabels(const QImage* mask, const RECT& client, std::vector<LabelRequest>& requests);
    // The same with the text measured in the DC's current font and the
    // engine's mask and client area.
    int ChooseLabelPosition(CDC* dc, RECT* out, POINT anchor, const std::string& text, bool nearOnly) const;

    void LayOutLabels(CDC* dc);
    void LayOutDefinitionSites(CDC* dc);
    // A transient site for a populated place, labelled only in the near
    // ring: kSitePlaced, kSiteNotPlaced (its symbol box or every label
    // place is taken) or kSiteOutOfMemory.
    int PlaceFeatureSite(CDC* dc, const FeatureRecord& record, uint32_t recordIndex, bool withBox);
    // A transient curved name along the record's point block, kept only
    // when it is still shown once drawn (Auto Hide drops one that does not
    // fit).
    void PlaceCurvedName(CDC* dc, const FeatureRecord& record, uint32_t recordIndex);
    // West <= longitude < east and south < latitude <= north of the
    // engine's current extent.
    bool IsInsideExtent(const FeatureRecord& record) const;
    // A user object of the engine (flag 0x2000) stands for the record.
    bool IsRepresented(uint32_t recordIndex) const;
    // The four label fonts for the DC's resolution: 9 pt bold, 9, 8, 7 pt.
    void CreateLabelFonts(CDC* dc);

    // The object the last hit test found, checked against the engine's
    // array; null when it is gone.
    CGraphicObject* HitObject() const { return Live(m_pHit); }

    std::string m_strSource;
    // The feature records to label: the engine's record file, code set and
    // period mask, and the passing record indices.
    CFeatureFilter m_Filter;
    DWORD m_dwPeriodMask = 0;
    int m_nUnplaced = 0;
    CFont m_LabelFonts[4];
    LOGFONTA m_LabelLogFonts[4];
    COLORREF m_crBackground = 0;
    int m_nReserved = 0;

private:
    // The filter takes the engine's record file, codes and period mask, and
    // lists the records that pass.
    void RebuildFilter();
    // The feature passes of a layout: curved names, then the populated
    // places in four passes of falling rank.
    void LayOutFeatures(CDC* dc);
    bool IsOwnObject(const CGraphicObject* o) const;
    CGraphicObject* Live(CGraphicObject* o) const;
    // The first own object with any of the flags, in array order.
    CGraphicObject* FirstOwnWith(DWORD flags) const;
    void Deselect(CGraphicObject* except);
    // The object our press began dragging, while it drags: the drag makes
    // it the user's, no longer ours, and its moves and release are ours all
    // the same.
    CGraphicObject* Dragged() const;
    const QImage* MaskImage() const;
    RECT ClientArea() const;

    CGraphicObject* m_pHit = nullptr;
    CGraphicObject* m_pPressed = nullptr;
    CGraphicObject* m_pDragged = nullptr;
    CGraphicObject* m_pMenu = nullptr;
};
