#include "mapengine/layers/LayerObjects.h"

#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/GraphicObject.h"

CGraphicObject* LiveObject(const CMapEngine* engine, CGraphicObject* object)
{
    return (object && engine && engine->FindObject(object) >= 0) ? object : nullptr;
}

CGraphicObject* FirstObjectWith(const CMapEngine* engine, DWORD flags,
                                const std::function<bool(const CGraphicObject*)>& isOwn)
{
    if (!engine)
        return nullptr;
    for (const auto& ptr : engine->m_GraphicObjectArray) {
        if (isOwn(ptr.get()) && (ptr->m_dwFlags & flags))
            return ptr.get();
    }
    return nullptr;
}
