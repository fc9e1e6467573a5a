// Feeds arbitrary bytes to the reader of the map's graphic objects as a
// document holds them: an object array of tagged records. Every object read
// is written again and read back (the two writings must be equal), then
// drawn on a small world map in view and design mode, hit-tested and
// dragged. A refused record is a pass.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

#include "fuzz/support/FuzzQt.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/GraphicObject.h"
#include "platform/ui/messages.h"
#include "tests/support/WholeWorldView.h"

namespace {

// Enough for every object kind; more only repeats the same work.
constexpr uint32_t kMaxObjects = 16;

std::vector<uint8_t> Store(const CGraphicObject& object)
{
    CArchive ar;
    ar.WriteObject(&object);
    return ar.GetBuffer();
}

void Exercise(CMapEngine& engine, CGraphicObject& object, CDC& dc)
{
    object.m_pMapEngine = &engine;
    const std::vector<uint8_t> first = Store(object);
    {
        CArchive in(first.data(), first.size());
        std::unique_ptr<CGraphicObject> again = ReadOwnedObject<CGraphicObject>(in, RUNTIME_CLASS(CGraphicObject));
        if (!again || in.Remaining() != 0 || Store(*again) != first)
            __builtin_trap();
    }
    for (BOOL design : {FALSE, TRUE}) {
        engine.m_bDesignMode = design;
        object.Draw(&dc, nullptr);
        object.m_dwFlags |= GOF_SELECTED;
        object.Draw(&dc, nullptr);
        for (int y = 0; y < 90; y += 9)
            for (int x = 0; x < 180; x += 9)
                object.HitTest(x, y);
        const RECT& b = object.m_rcBounds;
        const int x = static_cast<int>((static_cast<int64_t>(b.left) + b.right) / 2);
        const int y = static_cast<int>((static_cast<int64_t>(b.top) + b.bottom) / 2);
        object.OnLButtonDown(&dc, MK_LBUTTON, x, y);
        object.OnMouseMove(&dc, MK_LBUTTON, x + 5, y + 3);
        object.OnLButtonUp(&dc, 0, x + 5, y + 3);
        object.Draw(&dc, nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::unique_ptr<CGraphicObject>> objects;
    try {
        CArchive ar(data, size);
        const uint32_t count = ar.ReadCount();
        ar.CheckFits(count, 2);
        for (uint32_t i = 0; i < count && i < kMaxObjects; ++i)
            if (auto object = ReadOwnedObject<CGraphicObject>(ar, RUNTIME_CLASS(CGraphicObject)))
                objects.push_back(std::move(object));
    } catch (const CArchiveException&) {
    }
    CMapEngine engine;
    testsupport::ShowWholeWorld(engine, 180, 90);
    QImage surface(180, 90, QImage::Format_RGB32);
    surface.fill(0xFF204080u);
    CDC dc(&surface);
    for (auto& object : objects)
        Exercise(engine, *object, dc);
    return 0;
}
