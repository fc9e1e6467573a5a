#include "app/cities/InsetMap.h"

#include "mapengine/engine/MapEngine.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/syscolors.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/wnd/wnd.h"

namespace {

constexpr UINT kInsetEngineId = 5000;
// No engine menus, no copies of mouse messages, no context-menu notice.
constexpr DWORD kInsetOptions = 1;

}  // namespace

CInsetMap::CInsetMap() = default;

CInsetMap::~CInsetMap()
{
    // The engine takes its window with it, if the dialog has not already.
    m_pMapEngine.reset();
    delete m_pHost.data();
}

CInsetMap::ShadeLayerFactory& CInsetMap::ShadeLayerMaker()
{
    static ShadeLayerFactory maker;
    return maker;
}

CWnd* CInsetMap::GetWindow() const
{
    return m_pMapEngine ? dynamic_cast<CWnd*>(m_pMapEngine->GetWindow()) : nullptr;
}

BOOL CInsetMap::Create(QWidget* parent, const RECT& rect)
{
    m_rcMap = rect;
    auto* host = new CWnd(parent);
    host->SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
    m_pHost = host;
    if (!host->Create(rect)) {
        delete host;
        return FALSE;
    }
    host->show();

    m_pMapEngine = std::make_unique<CMapEngine>();
    CMapEngine& engine = *m_pMapEngine;
    engine.SetOwner(host);
    engine.m_dwFlags &= ~static_cast<DWORD>(MEF_BORDER);
    engine.m_dwFlags |= MEF_NODEFER;
    engine.SetProjection("");
    const RECT client{0, 0, RectWidth(rect), RectHeight(rect)};
    if (!engine.Create(client, host, kInsetEngineId, kInsetOptions, WS_CHILD | WS_VISIBLE)) {
        m_pMapEngine.reset();
        return FALSE;
    }
    // Fitted to its window now, not at its timer, so that the world's
    // rectangle below is the one the map shows.
    engine.RelayoutNow();

    int below = 0;
    if (!engine.FindLayer(MAPLAYER_SCALE, &below))
        below = engine.GetLayerCount();
    std::unique_ptr<CTimeShadeLayer> shade =
        ShadeLayerMaker() ? ShadeLayerMaker()() : std::make_unique<CTimeShadeLayer>();
    if (shade) {
        shade->m_bActive = TRUE;
        shade->m_pMapEngine = &engine;
        shade->m_HomeExtent = kWholeWorld;
        shade->m_bAttached = TRUE;
    }
    if (!shade || !shade->IsLoaded() || !shade->Attach("TimeShade")) {
        plat::MessageBox(parent, "Unable to load time shade layer", "Chronovista", MB_OK);
        return FALSE;
    }
    engine.InsertLayer(below, std::move(shade));
    engine.GeoRectToClient(kWholeWorld, &m_rcMap);
    return TRUE;
}
