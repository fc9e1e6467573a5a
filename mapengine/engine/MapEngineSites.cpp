// The engine's graphic objects: the array, sites from definitions, the site
// layer, the document form and the feature database.
#include <sys/stat.h>

#include <algorithm>

#include "mapengine/engine/DocumentView.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/SiteLayer.h"
#include "mapengine/layers/ThematicLayer.h"
#include "mapengine/objects/BezierArrow.h"
#include "mapengine/objects/BezierText.h"
#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/InformationLink.h"
#include "mapengine/objects/RegionObject.h"
#include "mapengine/objects/SiteDefinition.h"
#include "mapengine/objects/SiteObject.h"
#include "mapengine/objects/TextBlock.h"
#include "platform/base/archive.h"
#include "platform/base/winmath.h"

namespace {

// Inclusive: AddSite keeps a symbol of 22, while 23 or -5 becomes -1.
constexpr int kLastStripCell = 22;
constexpr DWORD kAllPeriods = 0x555550;
constexpr int kDefinitionSiteCode = 205;

// A failed stat, such as on a missing path, gives false, so OpenFeatureDatabase does not take a
// missing record file for an empty one. Directories and devices give false too.
bool IsEmptyRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// Documents name the classes of their objects. A program that reads a
// document without making such objects itself would otherwise leave their
// code, and with it their registration, out of its link.
void RegisterDocumentObjectClasses()
{
    // SerializeDocument calls this before it reads its first object. A new class that documents
    // can hold belongs in this list unless something else is sure to link it in.
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CBezierText),
        RUNTIME_CLASS(CBezierArrow),
        RUNTIME_CLASS(CTextBlock),
        RUNTIME_CLASS(CRegionObject),
        RUNTIME_CLASS(CRegion),
        RUNTIME_CLASS(CThematicMapLayer),
    };
    for (const CRuntimeClass* cls : classes)
        CRuntimeClass::Register(cls);
}

}  // namespace

// Builds the object completely before the array gets it, so a failed creation leaves the array as
// it was. The returned pointer is not owned by the caller: the object belongs to the engine's
// array.
CSiteObject* CMapEngine::AddSite(const SiteDefinition& fields)
{
    auto site = GraphicObjectPtr(new CSiteObject);
    auto* s = static_cast<CSiteObject*>(site.get());
    s->m_pMapEngine = this;
    s->m_dLongitude = fields.longitude;
    s->m_dLatitude = fields.latitude;
    s->m_strText = fields.name;
    // A link kind of 0 means the site has no link, and the caption and data of the definition are
    // then ignored.
    if (fields.linkKind != 0) {
        auto link = std::make_unique<CInformationLink>();
        link->SetCaption(fields.linkCaption);
        link->SetData(fields.linkData, fields.linkKind);
        s->AddLink(std::move(link));
    }
    // A symbol outside the strip draws none.
    s->m_nSymbolCell = (fields.symbol >= 0 && fields.symbol <= kLastStripCell) ? fields.symbol : -1;
    s->m_dwPeriods = kAllPeriods;
    s->m_nCode = kDefinitionSiteCode;
    // On failure the local owner frees the half-made site. The flags are settled only after this
    // call, so they hold whatever BeginCreate left in those bits.
    if (!s->BeginCreate(FALSE))
        return nullptr;
    s->m_dwFlags &= ~static_cast<DWORD>(GOF_TRANSIENT | GOF_USER);
    s->m_dwFlags |= GOF_COMPLETE | GOF_DEFINITION | GOF_SHOWN;
    // Inserting at the current count appends. The owner gives up the object here, which is why the
    // return value comes from s.
    InsertObject(GetObjectCount(), std::move(site));
    return s;
}

// Null means either that the text did not parse or that the site could not be created; in both
// cases nothing is added.
CSiteObject* CMapEngine::AddSiteFromDefinition(const std::string& definition)
{
    SiteDefinition fields;
    if (!ParseSiteDefinition(definition, &fields))
        return nullptr;
    return AddSite(fields);
}

// The engine keeps one site layer: a second call returns the existing one and changes neither its
// position nor which layer is active.
CSiteMapLayer* CMapEngine::AddSiteLayer()
{
    if (CMapLayer* existing = FindLayer(MAPLAYER_SITE))
        return static_cast<CSiteMapLayer*>(existing);
    auto layer = std::make_unique<CSiteMapLayer>();
    for (auto& l : m_Layers)
        l->m_bActive = FALSE;
    layer->m_bActive = TRUE;
    layer->m_pMapEngine = this;
    if (!layer->Attach("Default"))
        return nullptr;
    // The new layer goes right after the thematic layer, else right after the scale layer, else at
    // the end. With the thematic layer at index 2 it is inserted at 3, and the layers from 3 on
    // move up.
    int at = GetLayerCount();
    int start = 0;
    if (FindLayer(MAPLAYER_THEMATIC, &start)) {
        at = start + 1;
    } else {
        // Reset so that the second search does not depend on what the failed one left in start.
        start = 0;
        if (FindLayer(MAPLAYER_SCALE, &start))
            at = start + 1;
    }
    CSiteMapLayer* raw = layer.get();
    InsertLayer(at, std::move(layer));
    return raw;
}

// Stores or loads the whole document, depending on the archive's direction. Loading reads into
// locals and touches the engine's members only once everything has been read and checked, so an
// exception on the way leaves the current view, layers and objects in place.
void CMapEngine::SerializeDocument(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The order and types of these values are the file format: a change here needs the same
        // change in the reading half below.
        ar << m_Extent.x1 << m_Extent.y1 << m_Extent.x2 << m_Extent.y2;
        ar << m_HomeExtent.x1 << m_HomeExtent.y1 << m_HomeExtent.x2 << m_HomeExtent.y2;
        ar << m_dScaleX << m_dScaleY << static_cast<int32_t>(m_nViewOption) << m_strProjection << m_dwFlags;
        ar << m_dProjSizeX << m_dProjSizeY << m_dProjOriginX << m_dProjOriginY;
        // The site layer's labels of one layout are kept as user objects.
        for (auto& o : m_GraphicObjectArray) {
            // This alters the live objects and not just what is written, so the engine also goes
            // on with them as user objects after a save. The counted flags are brought level with
            // the new flags.
            o->m_dwFlags &= ~static_cast<DWORD>(GOF_TRANSIENT);
            o->m_dwFlags |= GOF_USER;
            o->m_dwCountedFlags = o->m_dwFlags;
        }
        Document().Changed();
        ar.WriteCount(static_cast<uint32_t>(m_Layers.size()));
        for (auto& l : m_Layers)
            ar.WriteObject(l.get());
        ar.WriteCount(static_cast<uint32_t>(m_GraphicObjectArray.size()));
        for (auto& o : m_GraphicObjectArray)
            ar.WriteObject(o.get());
        return;
    }
    RegisterDocumentObjectClasses();
    CGeoRect extent;
    CGeoRect home;
    double sx = 0, sy = 0, psx = 0, psy = 0, pox = 0, poy = 0;
    int32_t viewOption = 0;
    std::string projection;
    DWORD flags = 0;
    ar >> extent.x1 >> extent.y1 >> extent.x2 >> extent.y2;
    ar >> home.x1 >> home.y1 >> home.x2 >> home.y2;
    ar >> sx >> sy >> viewOption >> projection >> flags;
    ar >> psx >> psy >> pox >> poy;
    // Documents may name only '+' parameters; the engine adds its own others.
    if (!CInformationLink::IsPlusParameters(projection) ||
        !IsShowableDocumentView({extent, home, sx, sy, flags, psx, psy, pox, poy}))
        throw CArchiveException(CArchiveException::genericException, ar.GetFileName());

    // Until the takeover these local lists own what has been read, so a throw halfway frees it.
    // Entries that come back null are skipped, and a list can end up shorter than its stored
    // count.
    std::vector<std::unique_ptr<CMapLayer>> layers;
    uint32_t count = ar.ReadCount();
    ar.CheckFits(count, 2);
    for (uint32_t i = 0; i < count; ++i) {
        if (auto layer = ReadOwnedObject<CMapLayer>(ar, RUNTIME_CLASS(CMapLayer)))
            layers.push_back(std::move(layer));
    }
    std::vector<GraphicObjectPtr> objects;
    count = ar.ReadCount();
    ar.CheckFits(count, 2);
    for (uint32_t i = 0; i < count; ++i) {
        if (auto object = ReadOwnedObject<CGraphicObject>(ar, RUNTIME_CLASS(CGraphicObject)))
            objects.push_back(GraphicObjectPtr(object.release()));
    }

    // Everything read: take it over.
    m_Extent = extent;
    m_HomeExtent = home;
    m_dScaleX = sx;
    m_dScaleY = sy;
    m_nViewOption = viewOption;
    m_strProjection = projection;
    // A document opens in no quadtree edit mode.
    EndQuadTreeMode();
    // The edit mode had to end before this assignment, because EndQuadTreeMode looks at the old
    // flags to know whether the tree must be closed, and at the old scale layer to stop its cell
    // display. The stored flags may still carry an edit mode, but this engine has not opened the
    // tree for it, so both bits are dropped.
    m_dwFlags = flags & ~static_cast<DWORD>(MEF_QTSUBDIVIDE | MEF_QTMERGE);
    m_dProjSizeX = psx;
    m_dProjSizeY = psy;
    m_dProjOriginX = pox;
    m_dProjOriginY = poy;
    m_bViewPreset = TRUE;
    // Layers and objects get their engine pointer before they become reachable through the
    // engine's members.
    for (auto& l : layers)
        l->m_pMapEngine = this;
    for (auto& o : objects) {
        o->m_pMapEngine = this;
        o->m_dwCountedFlags = o->m_dwFlags;
    }
    // The previous layers are destroyed here, so a pointer that AddSiteLayer returned before the
    // load must not be used after it.
    m_Layers = std::move(layers);
    m_GraphicObjectArray = std::move(objects);
    Document().Changed();
}

// Only an empty path is reported as FALSE. A document that is refused leaves as the exception
// thrown in SerializeDocument, so callers have to handle both.
BOOL CMapEngine::ReadDocumentFile(const std::string& path)
{
    if (path.empty())
        return FALSE;
    CArchive ar = CArchive::FromFile(path);
    SerializeDocument(ar);
    // The topmost entry of the list becomes active; the other layers keep the state they were read
    // with.
    if (!m_Layers.empty())
        m_Layers.back()->m_bActive = TRUE;
    return TRUE;
}

// The database that was open is closed first, so after a failure none is open, not even the
// earlier one.
BOOL CMapEngine::OpenFeatureDatabase(const std::string& recordPath, const std::string& blockPath)
{
    CloseFeatureDatabase();
    // Records and blocks point into each other: one without the other is
    // no database. An empty record file cannot be mapped, yet it is a
    // database without records that the first added feature starts.
    const bool records = m_FeatureRecords.Open(recordPath) || IsEmptyRegularFile(recordPath);
    // The block file is tried only when the records are acceptable, and it gets no exception for
    // being empty. Closing again undoes the case where the records opened but the blocks did not.
    if (!records || !m_FeatureRecords.m_Blocks.Open(blockPath)) {
        CloseFeatureDatabase();
        return FALSE;
    }
    return TRUE;
}

// Also runs before each open and after a half-finished one, so both Close calls must cope with a
// store that is not open.
void CMapEngine::CloseFeatureDatabase()
{
    m_FeatureRecords.Close();
    m_FeatureRecords.m_Blocks.Close();
}
