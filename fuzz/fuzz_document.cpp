// Feeds arbitrary bytes to the map engine as its document file: the engine
// reads it while its window is created, lays the window out and paints it
// twice (the deferred render included). A refused document is a pass: the
// engine reports it and the window is not made.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzQt.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "platform/base/files.h"
#include "platform/base/systime.h"

namespace {

// 2026-03-20 12:00 UTC in 100-ns units since 1601.
constexpr int64_t kNow = 134184816000000000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitQt();
    plat::SetNowOverride([] { return kNow; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::ScratchDir() + "/document.cvmap";
    plat::AtomicWriteFile(path, data, size);

    CWnd owner;
    owner.resize(300, 200);
    CMapEngine engine;
    engine.SetOwner(&owner);
    engine.m_strDocPath = path;
    if (!engine.Create(RECT{0, 0, 240, 160}, &owner, 5000, 0x30, WS_CHILD | WS_VISIBLE))
        return 0;
    auto* wnd = static_cast<CMapEngineWnd*>(engine.GetWindow());
    for (int pass = 0; pass < 2; ++pass) {
        engine.OnTimerWindow(kMapEngineTimerId);
        wnd->InvalidateRect(nullptr);
        wnd->UpdateWindow();
    }
    return 0;
}
