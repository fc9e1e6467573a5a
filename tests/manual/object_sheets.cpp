// A map with one graphic object of each kind, in the design view, to try
// the object property sheets by hand: a right click on an object opens its
// popup, whose "P&roperties" opens the sheet; a double click opens it too.
// The sites belong to the site layer; the other objects to a small layer of
// this host that stands in for the thematic layer. With the argument
// "new-text" the "Text Attributes" dialog of a new curved text opens first,
// and the text it gives is placed on the map.
#include <memory>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/layers/ObjectPainter.h"
#include "mapengine/layers/SiteLayer.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "mapengine/objects/BezierArrow.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/ObjectMenu.h"
#include "mapengine/objects/RegionObject.h"
#include "mapengine/objects/SiteObject.h"
#include "mapengine/objects/TextBlock.h"
#include "mapui/objectsheet/ObjectPropertySheet.h"
#include "platform/ui/gdi/fontmap.h"
#include "tests/manual/ManualSession.h"
#include "tests/support/WholeWorldView.h"

namespace {

// Draws the user objects and gives them the mouse and the popup.
class HostObjectLayer : public CMapLayer {
public:
    HostObjectLayer()
    {
        m_nKind = MAPLAYER_THEMATIC;
        m_bVisible = TRUE;
    }
    // This layer has no data of its own to load, so attaching succeeds whatever the name.
    BOOL Attach(const std::string&) override { return TRUE; }
    void Draw(CDC* dc, const DirtyRectList* dirty, uint32_t*) override
    {
        // The filter is the same as in Hit, so what is drawn is what the mouse can reach. Change
        // both together.
        DrawObjectsOnce(dc, *m_pMapEngine, dirty, [](const CGraphicObject& o) {
            return (o.m_dwFlags & GOF_USER) && !(o.m_dwFlags & (GOF_TRANSIENT | GOF_DEFINITION));
        });
    }
    BOOL HitTest(int x, int y) override { return Hit(x, y) != nullptr; }
    void OnLButtonDblClk(CDC* dc, UINT keys, int x, int y) override
    {
        if (CGraphicObject* o = Hit(x, y))
            o->OnLButtonDblClk(dc, keys, x, y);
    }
    void OnRButtonDown(CDC* dc, UINT keys, int x, int y) override
    {
        // The object is chosen on the press and kept for the release, so the popup belongs to what
        // was pressed even if the mouse has moved. A press on empty map stores null, which
        // suppresses the popup.
        m_pMenuObject = Hit(x, y);
        if (m_pMenuObject)
            m_pMenuObject->OnRButtonDown(dc, keys, x, y);
    }
    void OnRButtonUp(CDC*, UINT, int x, int y) override
    {
        CGraphicObject* o = m_pMenuObject;
        // A negative menu index means the object has no popup.
        if (!o || o->GetContextMenuIndex() < 0)
            return;
        CObjectMenu popup = CObjectMenu::Popup(o->GetContextMenuIndex());
        if (!o->BuildContextMenu(&popup, x, y))
            return;
        CWnd* wnd = o->EngineWindow();
        // Track wants screen coordinates, while x and y are relative to the engine's window.
        const QPoint g = wnd->mapToGlobal(QPoint(x, y));
        const UINT command = popup.Track(POINT{g.x(), g.y()}, wnd);
        // The sheet is opened directly; other commands go to the object with the point of the last
        // right-button release. Zero, when nothing was chosen, runs no command, but the canvas is
        // refreshed in each case.
        if (command == ID_OBJECT_PROPERTIES)
            o->ShowProperties();
        else if (command)
            o->OnCommand(command, &m_pMapEngine->m_ptLastRButtonUp);
        m_pMapEngine->Canvas().Refresh();
    }

private:
    CGraphicObject* Hit(int x, int y)
    {
        // Goes from the last object to the first, so where two overlap the one added later gets
        // the mouse.
        for (int i = m_pMapEngine->Document().GetObjectCount() - 1; i >= 0; --i) {
            CGraphicObject* o = m_pMapEngine->Document().GetObject(i);
            if ((o->m_dwFlags & GOF_USER) && !(o->m_dwFlags & (GOF_TRANSIENT | GOF_DEFINITION)) && o->HitTest(x, y))
                return o;
        }
        return nullptr;
    }
    // Borrowed from the engine's document; the layer never deletes it.
    CGraphicObject* m_pMenuObject = nullptr;
};

// The callers pass negative heights, which in a LOGFONT give the character height without the
// internal leading; a positive value would mean the whole cell.
LOGFONTA Arial(int height)
{
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWeight = FW_BOLD;
    plat::SetFaceName(lf, "Arial");
    return lf;
}

// Gives the object its engine, then hands ownership over and appends it to the list. The returned
// pointer is for further setting up only; the caller must not delete it.
template <class T>
T* Add(CMapEngine& engine, std::unique_ptr<T> object)
{
    object->m_pMapEngine = &engine;
    T* raw = object.get();
    engine.InsertObject(engine.GetObjectCount(), GraphicObjectPtr(object.release()));
    return raw;
}

// Copies kBezierPoints pairs of longitude and latitude, so the array must have at least that many.
// The flags are added to those already set, and GOF_USER is what lets HostObjectLayer draw and hit
// the object.
void SetCurve(CBezierObject& o, const double (*points)[2])
{
    for (int i = 0; i < kBezierPoints; ++i) {
        o.m_GeoPoints[i][0] = points[i][0];
        o.m_GeoPoints[i][1] = points[i][1];
    }
    o.m_nPoints = kBezierPoints;
    o.m_dwFlags |= GOF_COMPLETE | GOF_SHOWN | GOF_USER;
}

void AddObjects(CMapEngine& engine)
{
    auto text = std::make_unique<CBezierText>();
    text->m_strText = "Atlantic Ocean";
    text->m_crText = RGB(255, 255, 255);
    text->m_LogFont = Arial(-16);
    const double textCurve[4][2] = {{-75, 25}, {-50, 40}, {-25, 40}, {0, 25}};
    SetCurve(*text, textCurve);
    auto link = std::make_unique<CInformationLink>();
    link->SetData("http://example.org/atlantic", LINK_WEBPAGE);
    text->AddLink(std::move(link));
    Add(engine, std::move(text));

    auto arrow = std::make_unique<CBezierArrow>();
    arrow->m_nPointSize = 12;
    const double arrowCurve[4][2] = {{60, -10}, {80, 10}, {100, 10}, {120, -5}};
    SetCurve(*arrow, arrowCurve);
    arrow->m_crStart = RGB(255, 255, 0);
    arrow->m_crStop = RGB(255, 0, 0);
    Add(engine, std::move(arrow));

    auto block = std::make_unique<CTextBlock>();
    block->m_dwFlags = GOF_COMPLETE | GOF_SHOWN | GOF_USER;
    // The box and anchor are not in degrees like the curves. The anchor is centred under the box:
    // (440 + 600) / 2 = 520, and 30 below its bottom edge.
    block->m_rcBox = RECT{440, 250, 600, 300};
    block->m_ptAnchor = POINT{520, 330};
    block->m_LogFont = Arial(-12);
    Add(engine, std::move(block));

    auto region = std::make_unique<CRegionObject>();
    // Added before it gets its outline, unlike the other objects, so that it already has its
    // engine when AddRectangleOutline runs.
    CRegionObject* r = Add(engine, std::move(region));
    r->AddRectangleOutline(200, 250);
    r->m_dwFlags |= GOF_COMPLETE | GOF_SHOWN;

    auto site = std::make_unique<CSiteObject>();
    site->m_strText = "Oslo";
    site->m_dLongitude = 10.75;
    site->m_dLatitude = 59.91;
    site->m_nSymbolCell = 1;
    // Assigned, not added, and without GOF_USER: the host layer's filter passes the site over,
    // which leaves it to the site layer.
    site->m_dwFlags = GOF_DEFINITION | GOF_SHOWN;
    Add(engine, std::move(site));
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come first: it holds the application object, which Qt needs before any widget is made,
    // and as the first local it is also destroyed last.
    ManualSession session(argc, argv);

    CWnd frame;
    frame.setWindowTitle(QStringLiteral("Object sheets"));
    frame.Create(RECT{0, 0, 760, 400});
    CMapEngine engine;
    testsupport::AimAtWholeWorld(engine, "", MEF_NODEFER, MEF_BORDER);
    // As large as the window created below (740 - 20 by 380 - 20). The whole world of 360 by 180
    // degrees thus gets 2 pixels a degree. RecalcScale has to follow the change.
    engine.m_rcDraw = RECT{0, 0, 720, 360};
    engine.RecalcScale();
    if (!engine.Create(RECT{20, 20, 740, 380}, &frame, 1, MEO_VIEWMENU, WS_CHILD | WS_VISIBLE))
        return 1;
    // The day and night picture under the objects.
    auto shade = std::make_unique<CTimeShadeLayer>();
    shade->m_bAttached = TRUE;
    shade->m_pMapEngine = &engine;
    shade->m_HomeExtent = kWholeWorld;
    // The picture is optional: if it can't be loaded or attached, the map opens without it. Index
    // 0 puts it before the other layers.
    if (shade->IsLoaded() && shade->Attach("TimeShade"))
        engine.InsertLayer(0, std::move(shade));
    auto layer = std::make_unique<HostObjectLayer>();
    // Draw, Hit and the popup follow this pointer without a check, so it is set before the engine
    // gets the layer.
    layer->m_pMapEngine = &engine;
    layer->m_bActive = TRUE;
    engine.InsertLayer(engine.GetLayerCount(), std::move(layer));
    engine.AddSiteLayer();
    // The site layer takes the activity for itself; both get the mouse here.
    engine.SetLayerActive(-1, TRUE, -1);
    AddObjects(engine);
    if (QCoreApplication::arguments().contains(QStringLiteral("new-text"))) {
        auto text = std::make_unique<CBezierText>();
        // Set here because BeginCreate runs before Add, which would otherwise fill it in. If
        // BeginCreate returns FALSE, the text is never added and the unique_ptr deletes it.
        text->m_pMapEngine = &engine;
        if (text->BeginCreate(FALSE)) {
            // The curve comes from the code and not from mouse clicks, so the mouse capture is let
            // go and, below, the placing flag is cleared once the points are filled in.
            CWnd::ReleaseCapture();
            const double curve[4][2] = {{-20, -40}, {0, -30}, {20, -30}, {40, -40}};
            SetCurve(*text, curve);
            text->m_dwFlags &= ~static_cast<DWORD>(GOF_PLACING);
            Add(engine, std::move(text));
        }
    }
    engine.m_bDesignMode = TRUE;
    frame.show();
    engine.Refresh();
    return session.Run();
}
