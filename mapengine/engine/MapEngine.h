// The map engine: maps longitude and latitude to a client area, keeps the
// layer stack, fits the scale to the window and paints the layers.
//
// The engine itself is not a widget. Create makes its window, a child
// widget with a retained surface that hands size, timer and paint events
// back to the engine. Without a window (before Create) the model and the
// transforms work all the same, on the client rectangle last given.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapengine/GeoRect.h"
#include "mapengine/MapLayer.h"
#include "mapengine/MapEngineFlags.h"
#include "mapengine/MapView.h"
#include "mapengine/engine/MapEngineWindow.h"
#include "mapengine/engine/MapInteraction.h"
#include "mapengine/objects/MapDocument.h"
#include "platform/base/wintypes.h"
#include "platform/ui/gdi/dc.h"

class CWnd;
class CMenu;

// --- Graphic objects and sites (declared here, built in MapEngineSites.cpp)
class CArchive;
class CGraphicObject;
class CSiteObject;
class CSiteMapLayer;
struct SiteDefinition;
// --- end of graphic objects and sites

// Scroll-bar message codes.
enum MapScrollCode : UINT {
    MSB_LINEUP = 0,
    MSB_LINEDOWN = 1,
    MSB_PAGEUP = 2,
    MSB_PAGEDOWN = 3,
    MSB_THUMBPOSITION = 4,
    MSB_THUMBTRACK = 5,
    MSB_TOP = 6,
    MSB_BOTTOM = 7,
    MSB_ENDSCROLL = 8,
};

// The engine is the view and canvas its layers and objects are given, the
// document they belong to and the interaction with its user; of its own it
// has its window and the layer stack.
class CMapEngine : public CMapView, public CMapCanvas, public CMapDocument, public CMapInteraction {
public:
    CMapEngine();
    virtual ~CMapEngine();
    CMapEngine(const CMapEngine&) = delete;
    CMapEngine& operator=(const CMapEngine&) = delete;

    // Creation and reset.
    BOOL Create(const RECT& rect, CWnd* owner, UINT id, DWORD options, DWORD style);
    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    // The engine's window, or null before Create and after it was destroyed.
    IMapEngineWindow* GetWindow() const { return m_pWnd; }
    void ResetView();

    // View settings.
    void SetProjection(const std::string& projection) override;
    void SetExtent(double x1, double y1, double x2, double y2) override;
    BOOL RecalcScale();
    void UpdateView(BOOL recalc) override;
    BOOL UpdateScrollRanges();
    // Sets the client rectangle of a window-less engine (tests, printing).
    void SetClientRect(const RECT& rc) { m_rcClient = rc; }

    // Layer stack; the engine owns its layers and draws index 0 first.
    int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }
    CMapLayer* GetLayer(int index) const;
    // Inserts at index (clamped to the stack); gives the index used.
    int InsertLayer(int index, std::unique_ptr<CMapLayer> layer);
    // From *start (0 without start) upward, the first layer of the kind;
    // *start becomes its index, or the layer count when there is none.
    CMapLayer* FindLayer(int kind, int* start = nullptr) const;
    // From the top down, the first active layer becomes the active layer;
    // gives its index, 0 when none is active.
    int FindActiveLayer();

    // Painting. OnPaint runs the paint of a window message on the area to
    // paint; PaintView renders (or defers) the whole client area.
    void OnPaint(CDC* dc, const RECT& rcPaint);
    void PaintView(CDC* dc);
    // Draws every layer into dc. With pBits (the image's pixels) given, each
    // layer gets the pointer to the DC's image as it stands when the layer
    // draws; null gives the layers none. FALSE when another render holds the
    // mask and nothing was drawn.
    BOOL Render(CDC* dc, uint32_t* pBits);
    // For a window that, once it has painted a render's whole picture,
    // keeps the object-layer base as its pixels and has the layers from
    // the first object layer up drawn over it at each later paint, rather
    // than keeping them drawn in a whole picture of their own: the base,
    // the window and the saved view then share one picture. For a map
    // whose layers draw nothing on the window from a mouse move without a
    // button held: any other mouse event, and the engine's own drawing on
    // the window, first draw those layers into the window's pixels, which
    // hold the whole picture again until it is painted. Screens of 8 bits
    // or fewer keep whole pictures.
    void SetPaintsAboveBase(bool on);
    // The window has painted what it holds: a render's whole picture gives
    // way to the base alone where the window paints above it.
    void LetGoOfWholePicture();
    // Whether the window holds the base alone, each paint drawing the rest.
    bool ShowsBaseAlone() const { return m_bBaseAlone; }
    // Draws the layers from the first object layer up inside rects onto dc,
    // a picture holding the base there.
    void PaintAboveBase(CDC* dc, const DirtyRectList& rects);
    // Redraws, over the object-layer base, every layer from the first
    // object layer up inside the dirty rectangles, and shows them.
    void RedrawDirtyRects(const RECT* rect = nullptr) override;
    void AddDirtyRect(const RECT& r) override;
    void ClearDirtyRects() { m_DirtyRects.clear(); }
    void RedrawFromGridBase();
    BOOL CreateMaskBitmap();
    void DeleteMaskBitmap();
    void Refresh() override;

    // The view's other parts.
    CWnd* ViewWindow() const override;
    LRESULT SendToOwner(UINT message, WPARAM wParam, LPARAM lParam) override;
    CMapCanvas& Canvas() override { return *this; }
    CMapDocument& Document() override { return *this; }
    const CMapDocument& Document() const override { return *this; }
    BOOL BuildOutlineRegion(BOOL rectangular);
    // The window that has the keyboard focus is the engine's parent.
    virtual bool ParentHasFocus() const;

    // While set, paints paint nothing and the invalid area waits.
    void SuspendPainting(BOOL suspend);
    // A scroll-bar message (bar 0 horizontal, 1 vertical): keeps the
    // scrolling flags and moves the view (ScrollView).
    virtual void OnScroll(int bar, UINT code, int pos, bool ctrlDown);

    // Re-layout after a size change (also run once at creation).
    void OnRelayoutTimer(UINT timerId);
    // Runs a re-layout that a size change started without waiting for its
    // timer, for an owner that placed the window and wants it drawn at once.
    void RelayoutNow();
    // Runs a re-layout at once whether or not a size change asked for one,
    // for an owner whose window kept its size (and told of no change) but
    // whose drawing rectangle it lent for a while.
    void RelayoutAnew();
    // Window events, called by the engine's window.
    // -1 when the document cannot be read: the window is not created.
    int OnCreateWindow();
    void OnSizeWindow();
    void OnTimerWindow(UINT timerId);
    void OnDestroyWindow();

    // Reads the document at the document path; FALSE without one. Throws
    // when the document cannot be read.
    virtual BOOL LoadDocument();
    // Makes the layer a new engine without a document starts with; unset,
    // the graticule and scale layer.
    using DefaultLayerFactory = std::function<std::unique_ptr<CMapLayer>()>;
    static DefaultLayerFactory& DefaultLayerMaker();

    // Scroll bars as last set by UpdateScrollRanges.
    const MapScrollInfo& HorzScrollInfo() const { return m_hScroll; }
    const MapScrollInfo& VertScrollInfo() const { return m_vScroll; }

    // --- Graphic objects and sites (MapEngineSites.cpp) --------------------
    // The objects, records and codes are the document (CMapDocument).
    // A site from its fields; null when the object refuses to be created.
    CSiteObject* AddSite(const SiteDefinition& fields);
    // A site from its comma-separated text; null for a text over its length.
    CSiteObject* AddSiteFromDefinition(const std::string& definition);
    // The site layer, made, attached and inserted when the engine has none.
    CSiteMapLayer* AddSiteLayer();
    // Both directions of the document form: view settings, layers, objects.
    // Loading changes nothing unless the whole document reads.
    void SerializeDocument(CArchive& ar);
    // Reads the document at path; FALSE for an empty path. Throws the file
    // or archive exception of a document that cannot be read.
    BOOL ReadDocumentFile(const std::string& path);
    // The feature database: opens the record file and its block store
    // (both must exist). FALSE, with both closed, when either cannot be
    // opened. This program names neither file; the database stays closed.
    BOOL OpenFeatureDatabase(const std::string& recordPath, const std::string& blockPath);
    void CloseFeatureDatabase();
    // --- end of graphic objects and sites ----------------------------------

    // --- Input, commands and view changes (MapEngineInput.cpp,
    // MapEngineCommands.cpp) -------------------------------------------------
    // A message of the engine's window; FALSE leaves it to the window.
    BOOL OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Mouse and keys, in client coordinates with the MK_ flags.
    void OnLButtonDown(UINT keys, POINT pt);
    void OnLButtonUp(UINT keys, POINT pt);
    void OnMouseMove(UINT keys, POINT pt);
    void OnMouseLeave();
    void OnRButtonDown(UINT keys, POINT pt);
    void OnRButtonUp(UINT keys, POINT pt);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    // Offers the command to the layers from the top, then runs the engine's
    // own; FALSE when nobody handled it.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    struct CommandState {
        bool enabled = true;
        bool checked = false;
    };
    // What the command's menu item shows now.
    CommandState GetCommandState(UINT id) const;
    // Sub-menu index of menu 133 with its items ticked and greyed as now.
    CMenu PrepareMenu(int index) const;
    // Scroll-bar step: moves the view over the home extent (bar 0
    // horizontal, 1 vertical); trackPos is the bar's tracked position.
    void ScrollView(int bar, UINT code, int trackPos, bool ctrlDown);
    // The extent a zoom click at the client point gives; HUGE_VAL corners
    // off the projected map.
    CGeoRect ClickZoomExtent(POINT pt) const;
    // Zoom Out: the home extent with ctrl, else twice the extent.
    void ZoomOut(bool ctrl);
    // "&Properties..." (40038): the projection sheet, then its projection,
    // viewport and window shape.
    void ShowProjectionProperties();
    // Index -1 and kind -1: every layer; a kind: the topmost layer of that
    // kind (else the one at index); else the one at index.
    void SetLayerActive(int index, BOOL active, int kind);
    // The topmost layer of a kind, or null.
    CMapLayer* FindTopLayer(int kind) const;
    void BeginProgress(const char* text, int high, int low) override;
    void StepProgress(int n) override;
    void EndProgress() override;
    // The file the polygon-run index of a polygon data file goes to.
    static std::string PolygonIndexPath(const std::string& dataPath);
    // --- Quadtree editing (MapEngineQuadTree.cpp) ---
    // Subdivide or merge mode (MEF_QTSUBDIVIDE, MEF_QTMERGE) on or off; the
    // modes share the one open of the quadtree.
    void ToggleQuadTreeMode(DWORD mode);
    // Leaves a quadtree mode: the index cells go and the quadtree closes.
    void EndQuadTreeMode();
    // A click in a quadtree mode splits or merges the cell under it.
    void EditQuadTreeAt(UINT keys, POINT pt);
    // Asks for polygon data and builds its polygon-run index.
    void BuildPolygonIndexFromFile();
    // Makes the thematic layer of Design View; unset, Design View can only
    // switch a thematic layer of a document.
    using LayerFactory = std::function<std::unique_ptr<CMapLayer>()>;
    static LayerFactory& ThematicLayerMaker();
protected:
    // A DC on the engine's surface for the mouse handlers; a scratch image
    // of the client size without a window.
    // mayDraw false: a handler that draws nothing on the window (a mouse
    // move without a button held).
    std::unique_ptr<CDC> InputDC(bool mayDraw = true);
    void DrawRubberBand(CDC* dc, const RECT& rc);
    void TrackRubberBand(CDC* dc, POINT pt);
    void PostToOwner(UINT msg, WPARAM wParam, LPARAM lParam);
    // The point in screen coordinates (the same without a window).
    POINT ClientToScreenPoint(POINT pt) const;
public:
    // --- end of input, commands and view changes ---------------------------

    // --- The engine's own: its window's class and id, the layer stack; the
    // rest is its view, canvas, document and interaction ----------------------
    std::string m_strClassName;        // empty until the first Create
    UINT m_nID = 0;
    std::vector<std::unique_ptr<CMapLayer>> m_Layers;

protected:
    // The client rectangle from the window, or the one last set.
    void MeasureClient();
    // The client rectangle inset by the border while it is shown.
    RECT DrawingRectFromClient() const;
    void KillEngineTimer();
    void StartEngineTimer(UINT ms);
    void InvalidateAll();
    BOOL ProjectedScale();
    // The kind-10 rule: drawn under the border flag or its grid or index
    // cells, whether visible or not.
    bool ScaleLayerShown(const CMapLayer& layer) const;
    void SendPainted();
    // Called as each drawing begins: only an Escape pressed after it stops it.
    static void ForgetEarlierEscape();
    // The outline walk of BuildOutlineRegion; may throw bad_alloc. FALSE,
    // with no region, for an outline far larger than the client.
    BOOL BuildOutline();
    bool OutlineFitsClient(const std::vector<POINT>& points) const;
    // The layers from the first object layer up, inside the dirty
    // rectangles, with the clips a render gives them.
    void DrawAboveObjectBase(CDC* dc, const DirtyRectList& rects);
    // Where the window holds the base alone, draws the layers above it into
    // the window's pixels, which the saved view then shares.
    void KeepWholePicture();
    bool m_bPaintsAboveBase = false;
    bool m_bBaseAlone = false;

    IMapEngineWindow* m_pWnd = nullptr;
};

// Reads the desktop's full-window-drag setting ("DragFullWindows" under
// "Control Panel\Desktop"); a missing key or value counts as off.
bool ReadDragFullWindows();
