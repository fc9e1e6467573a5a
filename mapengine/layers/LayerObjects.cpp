/*
 * Searches the document's object list on a layer's behalf and gives null when there is no engine
 * or no match.
 */
#include "mapengine/layers/LayerObjects.h"

#include "mapengine/MapView.h"
#include "mapengine/objects/MapDocument.h"
#include "mapengine/objects/GraphicObject.h"

CGraphicObject* LiveObject(const CMapView* engine, CGraphicObject* object)
{
    return (object && engine && engine->Document().FindObject(object) >= 0) ? object : nullptr;
}

CGraphicObject* FirstObjectWith(const CMapView* engine, DWORD flags,
                                const std::function<bool(const CGraphicObject*)>& isOwn)
{
    if (!engine)
        return nullptr;
    for (const auto& ptr : engine->Document().m_GraphicObjectArray) {
        // Ownership is tested first, so an object of another layer never matches by its flags
        // alone.
        if (isOwn(ptr.get()) && (ptr->m_dwFlags & flags))
            return ptr.get();
    }
    return nullptr;
}
