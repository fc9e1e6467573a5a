// A map editor's window in miniature: a real top-level window that creates
// a map engine with the engine's own menus and the design view's thematic
// layer, and drives it as a user does: Qt mouse and key events to the
// engine's window, commands chosen from the popups the engine and the
// objects open. The tests and the manual design-view program share it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

#include "mapengine/engine/MapEngine.h"
#include "mapengine/objects/MapEngineMenu.h"
#include "mapengine/engine/MapEngineWnd.h"
#include "mapengine/layers/MapScaleLayer.h"
#include "mapengine/layers/ThematicLayer.h"
#include "mapengine/objects/LinkMenu.h"
#include "mapengine/objects/ObjectMenu.h"
#include "platform/base/winmath.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/wnd.h"
#include "tests/support/WholeWorldView.h"

struct DesignViewLayout {
    int width = 360;
    int height = 180;
    bool border = false;  // the engine's border with its scales
    // The map's ground under the layers (black objects show on it); a
    // negative value leaves the engine's own.
    int64_t ground = RGB(70, 110, 150);
    bool grid = false;  // the graticule's lines and numbers over the objects
};

class DesignViewHost : public CWnd {
public:
    struct Notice {
        UINT msg;
        WPARAM wParam;
        std::string text;
    };

    // The map shows the world at its size (at 360 x 180 one pixel a degree).
    explicit DesignViewHost(DesignViewLayout layout = DesignViewLayout()) : CWnd(nullptr)
    {
        CMapEngine::ThematicLayerMaker() = &CThematicMapLayer::Make;
        resize(layout.width, layout.height);
        if (layout.border)
            testsupport::AimAtWholeWorld(engine, "", MEF_NODEFER, 0);
        else
            testsupport::PresetWholeWorld(engine, layout.width, layout.height);
        engine.Create(RECT{0, 0, layout.width, layout.height}, this, 5000, MEO_VIEWMENU, WS_CHILD | WS_VISIBLE);
        if (layout.ground >= 0) {
            const auto c = static_cast<COLORREF>(layout.ground);
            engine.m_Background = QImage(layout.width, layout.height, QImage::Format_RGB32);
            engine.m_Background.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
            engine.m_dwFlags |= MEF_BACKGROUND;
        }
        if (layout.grid) {
            if (auto* scale = dynamic_cast<CMapScaleLayer*>(engine.FindLayer(MAPLAYER_SCALE)))
                scale->m_dwFlags |= MSF_GRID | MSF_NUMBERS;
        }
        show();
        engine.OnTimerWindow(kMapEngineTimerId);
        // A right click on the border's scales opens no menu.
        emptyPoint = POINT{engine.m_rcDraw.left + 2, engine.m_rcDraw.top + 2};
        Repaint();
    }
    ~DesignViewHost() override { CMapEngine::ThematicLayerMaker() = nullptr; }

    CMapEngineWnd* Map() const { return static_cast<CMapEngineWnd*>(engine.GetWindow()); }
    CThematicMapLayer* Theme() const
    {
        return dynamic_cast<CThematicMapLayer*>(engine.FindTopLayer(MAPLAYER_THEMATIC));
    }
    // The whole map drawn again, as after an expose of the window.
    void Repaint()
    {
        Map()->InvalidateRect(nullptr);
        Map()->UpdateWindow();
    }
    QRgb Pixel(POINT p) const { return Map()->Surface().pixel(p.x, p.y) & 0xFFFFFFu; }
    // What the window shows once the pending paints ran: the screen's own
    // picture of the map, not the surface it is painted from.
    QImage Shown()
    {
        QCoreApplication::processEvents();
        const QRect area = Map()->geometry();
        return screen()
            ->grabWindow(winId(), area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // --- The mouse and the keys, as Qt delivers them ----------------------
    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, POINT p,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF at(p.x, p.y);
        QMouseEvent e(type, at, Map()->mapToGlobal(at), button, held, mods);
        QCoreApplication::sendEvent(Map(), &e);
    }
    void MoveTo(POINT p, Qt::MouseButtons held = Qt::NoButton)
    {
        Mouse(QEvent::MouseMove, Qt::NoButton, held, p);
    }
    void Click(POINT p, Qt::MouseButton button = Qt::LeftButton)
    {
        MoveTo(p);
        Mouse(QEvent::MouseButtonPress, button, button, p);
        Mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, p);
    }
    // Press at from, move there in steps, release.
    void Drag(POINT from, POINT to, int steps = 4)
    {
        MoveTo(from);
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
        for (int i = 1; i <= steps; ++i) {
            const POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
            MoveTo(p, Qt::LeftButton);
        }
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    }
    void Key(Qt::Key key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(Map(), &e);
    }

    // --- Popups -------------------------------------------------------------
    // A right click at p; the engine's menu (at an empty point) or the
    // object's popup (on an object) that opens answers `choose` when that
    // item is there and enabled, else nothing; whileOpen runs while it is
    // shown. Gives the command chosen.
    UINT RightClickChoosing(POINT p, UINT choose, const std::function<void()>& whileOpen = nullptr)
    {
        UINT chosen = 0;
        auto pick = [&](const CMenu& menu) {
            shownMenus.push_back(menu);
            if (whileOpen)
                whileOpen();
            const CMenu::Item* item = menu.FindItem(choose);
            chosen = (item && !item->IsGrayed()) ? choose : 0;
            return chosen;
        };
        const MapMenuTracker savedMap = MapMenuTrackerHook();
        const CObjectMenu::Tracker savedObject = CObjectMenu::TrackerHook();
        const CLinkMenu::LinkTracker savedLinks = CLinkMenu::LinkTrackerHook();
        MapMenuTrackerHook() = [&](const CMapMenu& menu, POINT, CWnd*) { return pick(menu); };
        CObjectMenu::TrackerHook() = [&](const CObjectMenu& menu, POINT, CWnd*) { return pick(menu); };
        CLinkMenu::LinkTrackerHook() = [&](const CLinkMenu& menu, POINT, CWnd*) { return pick(menu); };
        Click(p, Qt::RightButton);
        MapMenuTrackerHook() = savedMap;
        CObjectMenu::TrackerHook() = savedObject;
        CLinkMenu::LinkTrackerHook() = savedLinks;
        return chosen;
    }
    // A menu command of the engine's own popup, chosen at an empty corner.
    UINT ChooseMapCommand(UINT id) { return RightClickChoosing(emptyPoint, id); }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The map takes the keys its window gets (the Delete key).
        if (msg == WM_KEYDOWN && Map())
            return plat::SendMessage(Map(), msg, wParam, lParam);
        if (msg >= WM_MAPENGINE_PROGRESS_BEGIN && msg <= WM_MAPENGINE_PROGRESS_END) {
            const char* text = msg == WM_MAPENGINE_PROGRESS_BEGIN ? reinterpret_cast<const char*>(lParam) : nullptr;
            progress.push_back(Notice{msg, wParam, text ? text : ""});
        }
        return CWnd::WindowProc(msg, wParam, lParam);
    }

    // Declared last: the engine, whose window is a child of this one, goes
    // first.
    std::vector<Notice> progress;
    std::vector<CMenu> shownMenus;
    POINT emptyPoint{2, 2};
    CMapEngine engine;
};
