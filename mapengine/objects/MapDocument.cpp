#include "mapengine/objects/MapDocument.h"

#include <algorithm>

#include "mapengine/objects/GraphicObject.h"
#include "platform/base/winmath.h"

CMapDocument::CMapDocument() = default;
CMapDocument::~CMapDocument() = default;

void GraphicObjectDeleter::operator()(CGraphicObject* object) const { delete object; }

CGraphicObject* CMapDocument::GetObject(int index) const
{
    if (index < 0 || index >= GetObjectCount())
        return nullptr;
    return m_GraphicObjectArray[static_cast<size_t>(index)].get();
}

CGraphicObject* CMapDocument::FindObjectByOwner(DWORD anyFlags, uintptr_t ownerData) const
{
    for (const auto& object : m_GraphicObjectArray)
        if ((object->m_dwFlags & anyFlags) && object->m_dwOwnerData == ownerData)
            return object.get();
    return nullptr;
}

int CMapDocument::FindObject(const CGraphicObject* object) const
{
    if (!object)
        return -1;
    for (size_t i = 0; i < m_GraphicObjectArray.size(); ++i) {
        if (m_GraphicObjectArray[i].get() == object)
            return static_cast<int>(i);
    }
    return -1;
}

CGraphicObject* CMapDocument::InsertObject(int index, GraphicObjectPtr object)
{
    if (!object)
        return nullptr;
    const int at = std::clamp(index, 0, GetObjectCount());
    CGraphicObject* raw = object.get();
    Changed();
    m_GraphicObjectArray.insert(m_GraphicObjectArray.begin() + at, std::move(object));
    return raw;
}

void CMapDocument::RemoveObjects(DWORD flags)
{
    auto& a = m_GraphicObjectArray;
    Changed();
    a.erase(std::remove_if(a.begin(), a.end(), [flags](const GraphicObjectPtr& o) { return (o->m_dwFlags & flags) != 0; }),
            a.end());
}

BOOL CMapDocument::RemoveObject(CGraphicObject* object)
{
    const int i = FindObject(object);
    if (i < 0)
        return FALSE;
    Changed();
    m_GraphicObjectArray.erase(m_GraphicObjectArray.begin() + i);
    return TRUE;
}

CGraphicObject* CMapDocument::ObjectAt(int x, int y, DWORD anyFlags) const
{
    for (auto it = m_GraphicObjectArray.rbegin(); it != m_GraphicObjectArray.rend(); ++it) {
        CGraphicObject* o = it->get();
        if ((o->m_dwFlags & anyFlags) && PtInRect(o->m_rcBounds, POINT{x, y}) && o->HitTest(x, y))
            return o;
    }
    return nullptr;
}

