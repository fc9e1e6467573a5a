// The city selection dialog's small world map: a map engine of its own,
// in plain longitude and latitude, without menus, showing day and night
// and the site of the city chosen in the list.
#pragma once

#include <functional>
#include <memory>

#include <QPointer>

#include "platform/base/wintypes.h"

class CMapEngine;
class CTimeShadeLayer;
class CWnd;
class QWidget;

class CInsetMap {
public:
    CInsetMap();
    virtual ~CInsetMap();
    CInsetMap(const CInsetMap&) = delete;
    CInsetMap& operator=(const CInsetMap&) = delete;

    // Builds the map over rect (parent client coordinates). TRUE when the
    // map and its time shade exist. Without its time shade ("Unable to load
    // time shade layer") the map stays, without day and night; when the
    // engine's window cannot be made there is no map at all.
    BOOL Create(QWidget* parent, const RECT& rect);
    // The engine, null when there is none.
    CMapEngine* GetEngine() const { return m_pMapEngine.get(); }
    // The window the engine draws in, null when there is none.
    CWnd* GetWindow() const;

    // The rectangle given to Create, then the world's rectangle on the map.
    RECT m_rcMap{0, 0, 0, 0};

    // Makes the time shade of a new map (tests make it fail); unset, a
    // plain one.
    using ShadeLayerFactory = std::function<std::unique_ptr<CTimeShadeLayer>()>;
    static ShadeLayerFactory& ShadeLayerMaker();

private:
    std::unique_ptr<CMapEngine> m_pMapEngine;
    // The engine's owner and the parent of its window. The dialog deletes
    // its children when it goes, which may be before this object does.
    QPointer<CWnd> m_pHost;
};
