// The base of every object a map engine holds: its text, information links
// with their popup, bounds, flags, point sizes with automatic sizing, the
// feature it came from, and the highlight effects. The layers reach the
// objects through the virtual operations only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/wintypes.h"
#include "platform/ui/gdi/dc.h"

class CMapView;
class CInformationLink;
class CObjectMenu;
class CWnd;
class QCursor;

// The flags word shared by objects, layers and the main control.
enum GraphicObjectFlags : DWORD {
    GOF_SELECTED = 0x1,
    GOF_REFRESH = 0x2,
    GOF_PLACING = 0x4,
    GOF_REFRESH2 = 0x8,
    GOF_COMPLETE = 0x10,
    GOF_DRAGGING = 0x40,
    GOF_AUTOSIZE = 0x100,
    GOF_LABELBOX = 0x200,
    GOF_HIGHLIGHTED = 0x400,
    GOF_TRANSIENT = 0x800,
    GOF_DEFINITION = 0x1000,
    GOF_USER = 0x2000,
    GOF_SHOWN = 0x4000,
    GOF_AUTOHIDE = 0x8000,
    GOF_MASK = 0x20000,
    GOF_HALO = 0x40000,
    GOF_JUMP = 0x80000,
    GOF_GLOW = 0x100000,
    GOF_DARKEN = 0x200000,
    GOF_SHOW = 0x400000,
};

enum GraphicObjectKind : int {
    GOK_CURVEDTEXT = 0,
    GOK_CURVEDARROW = 1,
    GOK_SITE = 2,
    GOK_REGION = 3,
    GOK_TEXTBLOCK = 4,
};

// A link popup holds the caption and kind of each link; captions are cut
// to 99 characters.
struct LinkMenuItem {
    char caption[100];
    int32_t kind;
};

// Links beyond this many are dropped when a record is read.
constexpr int kMaxObjectLinks = 30;

// Kept pixels an object's last drawing laid, which laid again on the same
// picture beneath give the same pixels: a shape's inside tinted and its
// outline set, or a text's lit letters. They point into the object, which
// keeps them until it draws again.
struct KeptLaying {
    QRect area;
    const plat::RowSpans* spans = nullptr;        // a shape's, over area
    const CDC::KeptTurnedText* letters = nullptr;  // or a text's
    COLORREF tint = 0;                             // the inside's
    COLORREF ink = 0;                              // the outline's or letters'
    bool outline = false;                          // a shape's outline is set in ink
    bool mask = false;                             // into the engine's mask
};

class CGraphicObject : public CObject {
    DECLARE_SERIAL(CGraphicObject)

public:
    CGraphicObject();
    ~CGraphicObject() override;
    CGraphicObject(const CGraphicObject&) = delete;
    CGraphicObject& operator=(const CGraphicObject&) = delete;

    void Serialize(CArchive& ar) override;

    // click: the point of the context menu that sent the command, if any.
    virtual BOOL OnCommand(UINT id, const POINT* click = nullptr);
    virtual int GetContextMenuIndex() const;
    virtual BOOL BeginCreate(BOOL loaded);
    virtual void Draw(CDC* dc, const RECT* clip = nullptr);
    // Readies ahead what the next Draw with the same view and clip would
    // work out from the object and its view alone, so that the drawing
    // only lays pixels; Draw gives the same pixels with or without it.
    // Run for many objects at once on several threads, each touching only
    // its own data and reading the view. visible: the part of the
    // picture the drawing may change.
    virtual void PrepareDraw(const RECT& visible, const RECT* clip);
    // PrepareDraw has work that the next Draw would otherwise do (a repaint
    // of the same view finds everything ready).
    virtual bool DrawWantsPreparing() const { return false; }
    // Asks memory for what the object's next whole drawing reads, in
    // steps a few objects apart, each reaching what the one before it
    // asked for (step 0 its own parts, then theirs, ...), so that a
    // drawing of many objects finds each one's data come when its turn
    // comes. Changes nothing. kPrefetchSteps: how many there are.
    static constexpr int kPrefetchSteps = 3;
    virtual void PrefetchDraw(int step) const { (void)step; }
    // Appends what the last Draw laid when all it laid were kept pixels
    // (nothing at all counts), in the order it laid them; false when it
    // drew anything else, or was not drawn whole since it last changed.
    virtual bool LastDrawingKept(std::vector<KeptLaying>& layings) const;
    virtual void DrawMask(CDC* dc);
    virtual void FillMask(CDC* dc, COLORREF colour);
    virtual BOOL BuildContextMenu(CObjectMenu* menu, int x, int y);
    virtual void BeginHighlight(CDC* dc);
    virtual void EndHighlight(CDC* dc);
    virtual void SetGeoBox(const double* lonlat);
    virtual void UpdateAutoSize();
    virtual void OnMouseMove(CDC* dc, UINT keys, int x, int y);
    virtual void OnLButtonDown(CDC* dc, UINT keys, int x, int y);
    virtual void OnLButtonUp(CDC* dc, UINT keys, int x, int y);
    virtual void OnLButtonDblClk(CDC* dc, UINT keys, int x, int y);
    virtual void OnRButtonDown(CDC* dc, UINT keys, int x, int y);
    virtual void OnRButtonUp(CDC* dc, UINT keys, int x, int y);
    virtual void OnRButtonDblClk(CDC* dc, UINT keys, int x, int y);
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message, int x, int y);
    virtual BOOL HitTest(int x, int y);
    // Drawn by the paint passes while hidden too: its drawing decides anew
    // whether it shows (a curved text that fits its curve again).
    virtual bool DrawnWhenHidden() const { return false; }
    virtual BOOL IntersectsRect(const RECT* rc);
    virtual void Refresh();
    virtual void ShowProperties();
    virtual void ApplyProperties();
    virtual void AddToFeatureDatabase();
    virtual void CopyStyle(const CGraphicObject* other);

    // Links: the object owns them.
    int GetLinkCount() const { return static_cast<int>(m_Links.size()); }
    CInformationLink* GetLink(int i) const;
    void AddLink(std::unique_ptr<CInformationLink> link);
    const std::vector<LinkMenuItem>& LinkItems() const { return m_LinkItems; }

    // A writer of the object's fields tells its document, whose layers
    // then draw it anew rather than lay again what it drew last. Only the
    // layers of its sets (its flags now and when last told) see it.
    void Changed();
    // Changed, and the rectangle marked to be drawn again.
    void ChangedIn(const RECT& dirty);

    // The engine is in design mode.
    bool InDesignMode() const;
    // The engine's window as a window that takes messages, or null.
    CWnd* EngineWindow() const;

    static const char* const kDefaultText;

    std::string m_strText;
    // The links popup last filled (not owned: the caller keeps it).
    CObjectMenu* m_pLinkMenu = nullptr;
    std::vector<LinkMenuItem> m_LinkItems;
    BOOL m_bFirstIsDefault = TRUE;
    std::vector<std::unique_ptr<CInformationLink>> m_Links;
    RECT m_rcBounds{0, 0, 0, 0};
    int m_nKind = GOK_CURVEDTEXT;
    DWORD m_dwFlags = 0;
    CMapView* m_pMapEngine = nullptr;
    int m_nPointSize = -1;
    int m_nMinSize = -1;
    int m_nMaxSize = -1;
    // Upper longitude, latitude, lower longitude, latitude.
    double m_GeoBox[4] = {0, 0, 0, 0};
    int m_nCategory = -1;
    int m_nCode = -1;
    int32_t m_lObjectID = 0;
    DWORD m_dwPeriods = 0;
    int m_nFeatureWord = 0;
    // Sent with the right-click notification; may hold a pointer.
    uintptr_t m_dwOwnerData = 0;
    // The flags its document last counted a change of it under: an object
    // leaving a set (the user's, the site layer's) is a change of both.
    DWORD m_dwCountedFlags = 0;

protected:
    // Placing a new object: the engine window takes the mouse and shows the
    // kind's placing cursor (the arrow where the art is missing); the end of
    // placing gives the mouse back with the arrow.
    void CapturePlacingMouse(int cursorId) const;
    void ReleasePlacingMouse() const;
    void SetEngineCursor(const QCursor& cursor) const;
    // A right press in design mode selects the object and marks it dirty.
    void SelectForMenu();
    // Called first by a Draw whose object tells what it laid: a drawing
    // other than a kept scene's may replace its kept pixels, a change.
    void NoteDrawing();

    // The one-bit mask of the object over the engine's client area.
    bool MakeObjectMask(CBitmap* mask);
    RECT HighlightArea() const;
    RECT ClientArea() const;
    void DrawGlow(CDC* dc);
    void DrawJump(CDC* dc);
    void DrawDarken(CDC* dc);

    std::unique_ptr<CDC> m_HighlightDC;
    CBitmap m_HighlightBitmap;
    RECT m_rcHighlight{0, 0, 0, 0};
};

// Reads one tagged object that the caller is to own. A reference back to an
// object read before would give it two owners, so it is refused.
template <class T>
std::unique_ptr<T> ReadOwnedObject(CArchive& ar, const CRuntimeClass* base)
{
    const size_t before = ar.Position();
    CObject* obj = ar.ReadObject(base);
    if (!obj)
        return nullptr;
    // A back reference is its two-byte tag alone; every new object brings a
    // record after its tag.
    if (ar.Position() - before <= 2)
        throw CArchiveException(CArchiveException::badIndex, ar.GetFileName());
    return std::unique_ptr<T>(static_cast<T*>(obj));
}
