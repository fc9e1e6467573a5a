// The map's document as layers and objects reach it: the graphic objects
// (owned here, referred to by pointer elsewhere and checked with
// FindObject), the feature records with their codes, and the spatial index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapengine/FeatureCodes.h"
#include "mapengine/FeatureRecordFile.h"
#include "mapengine/index/QuadTree.h"
#include "platform/base/wintypes.h"

class CGraphicObject;
// Deletes an object where its class is known.
struct GraphicObjectDeleter {
    void operator()(CGraphicObject* object) const;
};
using GraphicObjectPtr = std::unique_ptr<CGraphicObject, GraphicObjectDeleter>;

class CMapDocument {
public:
    CMapDocument();
    ~CMapDocument();
    CMapDocument(const CMapDocument&) = delete;
    CMapDocument& operator=(const CMapDocument&) = delete;

    int GetObjectCount() const { return static_cast<int>(m_GraphicObjectArray.size()); }
    CGraphicObject* GetObject(int index) const;
    // Index of the object in the array, -1 when the document has no such object.
    int FindObject(const CGraphicObject* object) const;
    // Inserts at index (clamped); the document takes the object.
    CGraphicObject* InsertObject(int index, GraphicObjectPtr object);
    // Deletes every object that has any of the flags.
    void RemoveObjects(DWORD flags);
    // Deletes the one object; FALSE when the document does not hold it.
    BOOL RemoveObject(CGraphicObject* object);
    // The topmost object (last to first) with any of the flags whose bounds
    // and own hit test take the point; null for none.
    CGraphicObject* ObjectAt(int x, int y, DWORD anyFlags) const;
    // The first object with any of the flags that carries the owner value
    // (m_dwOwnerData); null for none.
    CGraphicObject* FindObjectByOwner(DWORD anyFlags, uintptr_t ownerData) const;

    // Counts the changes of the objects: their array, and whatever of an
    // object its writers tell of (CGraphicObject::Changed). A layer that
    // lays again what it drew last, without asking its objects, holds to
    // it only while the count of its own objects' changes stays the same.
    // The counts are kept per set of objects, by who draws them: the
    // user's (GOF_USER), the site layer's labels and definition sites
    // (GOF_TRANSIENT, GOF_DEFINITION) and any other, so that the site
    // layer laying out its labels anew leaves the user's layer its scene.
    // An object in two sets counts in both.
    uint64_t Generation() const { return m_nGeneration; }
    // The changes of every object with any of the flags (of all objects
    // when the flags name none of the sets).
    uint64_t Generation(DWORD ownerFlags) const;
    // A change of any object, or of the array as a whole.
    void Changed();
    // A change of an object whose flags are given: only its sets count it.
    void Changed(DWORD objectFlags);
    // Set while a layer draws the objects of a scene it keeps: an object
    // drawn at any other time (a highlight, a partial repaint) may replace
    // what it keeps, which counts as a change.
    bool m_bDrawingKeptScene = false;

    std::vector<GraphicObjectPtr> m_GraphicObjectArray;
    // Feature records with their point blocks, and the codes shown.
    CFeatureRecordFile m_FeatureRecords;
    CFeatureCodeSet m_FeatureCodes;
    // The spatial index, open while a quadtree mode is on.
    CQuadTree m_QuadTree;
    // The document form read when the window is made; empty for none.
    std::string m_strDocPath;

private:
    static unsigned SetsOf(DWORD flags);
    static constexpr int kSets = 3;
    uint64_t m_nGeneration = 0;
    uint64_t m_nSetGenerations[kSets] = {};
};
