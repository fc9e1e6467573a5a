// Test layers that record the calls they get, an owner window that records
// the messages it receives, and a window-less engine over the world at one
// pixel per degree (client 360 x 180), for the input and command tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "platform/base/winmath.h"
#include "platform/ui/wnd/wnd.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/WholeWorldView.h"

// Lets a test send window messages into an engine and read back which layers and which owner heard
// of them. InputRig aims the engine at the world, sets its owner and swaps the global menu tracker
// for one that answers at once. Layers made with Add write to the rig's one log, so the log also
// shows the order of calls between layers. The owner keeps its own list; messages posted to it
// wait in Qt's queue until Deliver or an event loop hands them over.
struct RecordedMessage {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    POINT screen;  // what a WM_MAPENGINE_CONTEXTMENU pointed at
};

class RecordingOwner : public CWnd {
public:
    std::vector<RecordedMessage> messages;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        POINT screen{-1, -1};
        // lParam carries a pointer here, so the point is copied during the call; {-1, -1} stays
        // for other messages and for a null pointer.
        if (msg == WM_MAPENGINE_CONTEXTMENU && lParam)
            screen = *reinterpret_cast<const POINT*>(lParam);
        messages.push_back(RecordedMessage{msg, wParam, lParam, screen});
        return CWnd::WindowProc(msg, wParam, lParam);
    }
    // Delivers what the engine posted.
    void Deliver() { QCoreApplication::sendPostedEvents(this, plat::PostedMessageEvent::EventType()); }
    std::vector<UINT> Ids() const
    {
        std::vector<UINT> ids;
        for (const auto& m : messages)
            ids.push_back(m.msg);
        return ids;
    }
};

// Logs "name:call" for each call; hit inside its rectangle.
class RecordingLayer : public CMapLayer {
public:
    RecordingLayer(std::vector<std::string>* log, std::string name, LONG kind, RECT hit, BOOL visible = TRUE)
        : m_log(log), m_hit(hit)
    {
        m_strName = std::move(name);
        m_nKind = kind;
        m_bVisible = visible;
    }
    void Note(const char* call) { m_log->push_back(m_strName + ":" + call); }
    BOOL OnCommand(WPARAM wParam, UINT, LPARAM, POINT* last) override
    {
        Note("command");
        // Tells three cases apart: the point passed, {-2, -2} for a null pointer, and the initial
        // {-3, -3} when no command came.
        m_lastPoint = last ? *last : POINT{-2, -2};
        // Only the low word is compared, so 0x10065 matches a m_takesCommand of 0x65.
        return (wParam & 0xFFFF) == m_takesCommand;
    }
    BOOL Attach(const std::string&) override { return TRUE; }
    void OnMouseMove(CDC*, UINT, int, int) override { Note("move"); }
    void OnLButtonDown(CDC*, UINT, int, int) override { Note("ldown"); }
    void OnLButtonUp(CDC*, UINT, int, int) override { Note("lup"); }
    void OnLButtonDblClk(CDC*, UINT, int, int) override { Note("ldbl"); }
    void OnRButtonDown(CDC*, UINT, int, int) override { Note("rdown"); }
    void OnRButtonUp(CDC*, UINT, int, int) override { Note("rup"); }
    BOOL OnSetCursor(CWnd*, UINT, UINT) override
    {
        Note("cursor");
        return m_setsCursor;
    }
    void OnKeyDown(UINT, UINT, UINT) override { Note("key"); }
    // Not logged. PtInRect leaves out the right and bottom edges: a rectangle from 10 to 20 is hit
    // at 19, not at 20.
    BOOL HitTest(int x, int y) override { return PtInRect(m_hit, POINT{x, y}); }
    void ShowProperties() override { Note("properties"); }

    std::vector<std::string>* m_log;
    RECT m_hit;
    UINT m_takesCommand = 0;
    BOOL m_setsCursor = FALSE;
    POINT m_lastPoint{-3, -3};
};

struct InputRig {
    testsupport::ScopedXdgDirs dirs;
    // Declared before the engine and so destroyed after it, which keeps the engine's owner pointer
    // valid to the end.
    RecordingOwner owner;
    CMapEngine engine;
    std::vector<std::string> log;
    // The menus the engine tracked, by name; the tracker answers `answer`.
    std::vector<CMapMenu> menus;
    UINT answer = 0;
    MapMenuTracker savedTracker;

    explicit InputRig(DWORD options = MEO_CONTEXTMESSAGE | MEO_MOUSECOPIES)
    {
        testsupport::ShowWholeWorld(engine, 360, 180);
        engine.GeoRectToClient(engine.m_HomeExtent, &engine.m_rcHome);
        engine.SetOwner(&owner);
        engine.m_dwOptions = options;
        // The hook is global, so the old tracker is kept for the destructor; the new one captures
        // this, so a rig must stay where it was built.
        savedTracker = MapMenuTrackerHook();
        MapMenuTrackerHook() = [this](const CMapMenu& menu, POINT, CWnd*) {
            menus.push_back(menu);
            return answer;
        };
    }
    ~InputRig() { MapMenuTrackerHook() = savedTracker; }

    RecordingLayer* Add(const std::string& name, LONG kind, RECT hit, BOOL visible = TRUE)
    {
        auto layer = std::make_unique<RecordingLayer>(&log, name, kind, hit, visible);
        RecordingLayer* p = layer.get();
        // The engine takes ownership; p was fetched before the move and lasts as long as the
        // engine keeps the layer.
        engine.InsertLayer(engine.GetLayerCount(), std::move(layer));
        return p;
    }
    void Message(UINT msg, int x, int y, UINT keys = 0)
    {
        LRESULT result = 0;
        // Calls the engine directly, without a window or queue. Each coordinate is cut to 16 bits:
        // x 10, y 20 travel as 0x0014000A.
        engine.OnWindowMessage(msg, keys, MAKELPARAM(x, y), &result);
    }
};
