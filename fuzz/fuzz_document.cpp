// Feeds arbitrary bytes to the map engine as its document file: the engine
// reads it while its window is created, lays the window out and paints it
// twice (the deferred render included). A document with a thematic layer
// then gets the design view's mouse and keys, in and out of the design view,
// so that its objects take presses, drags, popups and the Delete key. A
// refused document is a pass: the engine reports it and the window is not
// made.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzQt.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/objects/LinkMenu.h"
#include "platform/base/winmath.h"
#include "platform/ui/wnd/keys.h"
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
    // Popups answer at once, choosing nothing.
    CObjectMenu::TrackerHook() = [](const CObjectMenu&, POINT, CWnd*) { return 0u; };
    CLinkMenu::LinkTrackerHook() = [](const CLinkMenu&, POINT, CWnd*) { return 0u; };
    return 0;
}

namespace {

void Mouse(CMapEngineWnd* wnd, UINT msg, UINT keys, POINT p)
{
    wnd->WindowProc(msg, keys, MAKELPARAM(p.x, p.y));
}

// A user's hand on the objects: press, drag and release, a right click, the
// Delete key; a repaint after.
void HandleObjects(CMapEngine& engine, CMapEngineWnd* wnd, BOOL designMode)
{
    engine.m_bDesignMode = designMode;
    const POINT points[] = {{120, 80}, {60, 40}, {200, 120}, {10, 150}};
    for (const POINT& p : points) {
        Mouse(wnd, WM_MOUSEMOVE, 0, p);
        Mouse(wnd, WM_LBUTTONDOWN, MK_LBUTTON, p);
        for (int step = 1; step <= 3; ++step)
            Mouse(wnd, WM_MOUSEMOVE, MK_LBUTTON, POINT{p.x + 7 * step, p.y + 4 * step});
        Mouse(wnd, WM_LBUTTONUP, 0, POINT{p.x + 21, p.y + 12});
        Mouse(wnd, WM_RBUTTONDOWN, MK_RBUTTON, p);
        Mouse(wnd, WM_RBUTTONUP, 0, p);
    }
    wnd->WindowProc(WM_KEYDOWN, VK_DELETE, 1);
    wnd->InvalidateRect(nullptr);
    wnd->UpdateWindow();
}

}  // namespace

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
    if (engine.FindTopLayer(MAPLAYER_THEMATIC)) {
        HandleObjects(engine, wnd, TRUE);
        HandleObjects(engine, wnd, FALSE);
    }
    CWnd::ReleaseCapture();
    return 0;
}
