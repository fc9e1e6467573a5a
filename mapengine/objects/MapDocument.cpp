/*
 * Holds the map's graphic objects from bottom to top and counts their changes per set, so a layer
 * can tell whether its kept scene still stands. Insertions and removals made through these methods
 * call Changed, which raises the total and the counts of the sets that the object's flags name.
 * Lookups return borrowed pointers, which are dead once the object is removed.
 */
#include "mapengine/objects/MapDocument.h"

#include <algorithm>

#include "mapengine/objects/GraphicObject.h"
#include "platform/base/winmath.h"

CMapDocument::CMapDocument() = default;
CMapDocument::~CMapDocument() = default;

void GraphicObjectDeleter::operator()(CGraphicObject* object) const { delete object; }

namespace {

// The flags that put an object in each set, in the order of the counts;
// an object with none of them is in the last.
constexpr DWORD kSetFlags[] = {GOF_USER, GOF_TRANSIENT | GOF_DEFINITION, 0};

}  // namespace

unsigned CMapDocument::SetsOf(DWORD flags)
{
    unsigned sets = 0;
    for (int i = 0; i < kSets; ++i) {
        if (flags & kSetFlags[i])
            sets |= 1u << i;
    }
    // The last flag entry is 0 and never matches, so an object in neither named set ends up here:
    // GOF_USER alone gives 1, GOF_USER with GOF_TRANSIENT 3, no set flag 4.
    return sets ? sets : 1u << (kSets - 1);
}

uint64_t CMapDocument::Generation(DWORD ownerFlags) const
{
    uint64_t count = 0;
    bool named = false;
    for (int i = 0; i < kSets; ++i) {
        if (ownerFlags & kSetFlags[i]) {
            count += m_nSetGenerations[i];
            named = true;
        }
    }
    // An object in two sets may add its change twice; the counts only grow, so a change in a named
    // set still alters the sum.
    return named ? count : m_nGeneration;
}

void CMapDocument::Changed()
{
    ++m_nGeneration;
    for (uint64_t& count : m_nSetGenerations)
        ++count;
}

void CMapDocument::Changed(DWORD objectFlags)
{
    ++m_nGeneration;
    const unsigned sets = SetsOf(objectFlags);
    for (int i = 0; i < kSets; ++i) {
        if (sets & (1u << i))
            ++m_nSetGenerations[i];
    }
}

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
    Changed(raw->m_dwFlags);
    // Remembered so that a removal also reaches the set the object was counted in, should its
    // flags differ by then.
    raw->m_dwCountedFlags = raw->m_dwFlags;
    m_GraphicObjectArray.insert(m_GraphicObjectArray.begin() + at, std::move(object));
    return raw;
}

void CMapDocument::RemoveObjects(DWORD flags)
{
    auto& a = m_GraphicObjectArray;
    // Only the sets of the objects that go see a change: the site layer
    // clears its labels at every layout, most often none.
    const auto goes = [flags](const GraphicObjectPtr& o) { return (o->m_dwFlags & flags) != 0; };
    // Counted before remove_if, which moves the pointers about and may leave no flags to read.
    for (const GraphicObjectPtr& o : a) {
        if (goes(o))
            Changed(o->m_dwFlags | o->m_dwCountedFlags);
    }
    a.erase(std::remove_if(a.begin(), a.end(), goes), a.end());
}

BOOL CMapDocument::RemoveObject(CGraphicObject* object)
{
    const int i = FindObject(object);
    if (i < 0)
        return FALSE;
    // The flags are read before erase deletes the object; the pointer is not followed until
    // FindObject has matched it by address.
    Changed(object->m_dwFlags | object->m_dwCountedFlags);
    m_GraphicObjectArray.erase(m_GraphicObjectArray.begin() + i);
    return TRUE;
}

CGraphicObject* CMapDocument::ObjectAt(int x, int y, DWORD anyFlags) const
{
    for (auto it = m_GraphicObjectArray.rbegin(); it != m_GraphicObjectArray.rend(); ++it) {
        CGraphicObject* o = it->get();
        // The bounds, whose right and bottom edges lie outside, spare distant points the object's
        // own hit test.
        if ((o->m_dwFlags & anyFlags) && PtInRect(o->m_rcBounds, POINT{x, y}) && o->HitTest(x, y))
            return o;
    }
    return nullptr;
}

