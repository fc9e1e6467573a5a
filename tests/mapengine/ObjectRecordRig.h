// Record and pixel helpers for the tests of the map's graphic objects:
// storing an object, reading it back as the document reader does, and
// finding the pixels of a colour on the rig's surface.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "mapengine/objects/GraphicObject.h"
#include "platform/base/winmath.h"
#include "tests/mapengine/SiteRig.h"

inline std::vector<uint8_t> StoreObject(const CGraphicObject& object)
{
    CArchive ar;
    ar.WriteObject(&object);
    return ar.GetBuffer();
}

// Reads the bytes back through the document's object reader; the whole
// record must be taken.
template <class T>
std::unique_ptr<T> LoadObject(const std::vector<uint8_t>& bytes)
{
    CArchive in(bytes.data(), bytes.size());
    std::unique_ptr<CGraphicObject> object = ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject));
    EXPECT_EQ(in.Remaining(), 0u);
    T* typed = dynamic_cast<T*>(object.get());
    EXPECT_NE(typed, nullptr);
    if (!typed)
        return nullptr;
    object.release();
    return std::unique_ptr<T>(typed);
}

// Stores the engine's document, reads it into a second engine and stores
// that one again: both byte strings must be equal.
inline void ExpectDocumentRoundTrip(CMapEngine& engine)
{
    CArchive out;
    engine.SerializeDocument(out);
    const std::vector<uint8_t> first = out.GetBuffer();
    CMapEngine copy;
    CArchive in(first.data(), first.size());
    copy.SerializeDocument(in);
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_EQ(copy.GetObjectCount(), engine.GetObjectCount());
    for (int i = 0; i < engine.GetObjectCount(); ++i)
        EXPECT_EQ(copy.GetObject(i)->GetRuntimeClass(), engine.GetObject(i)->GetRuntimeClass());
    CArchive again;
    copy.SerializeDocument(again);
    EXPECT_EQ(again.GetBuffer(), first);
}

// The bounding box of the pixels of one colour, empty when there are none.
inline RECT ColourBox(const SiteRig& rig, QRgb colour)
{
    RECT box{0, 0, 0, 0};
    bool any = false;
    for (int y = 0; y < rig.surface.height(); ++y) {
        for (int x = 0; x < rig.surface.width(); ++x) {
            if (rig.Px(x, y) != colour)
                continue;
            if (!any) {
                box = RECT{x, y, x + 1, y + 1};
                any = true;
            }
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    }
    return box;
}

inline bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}
