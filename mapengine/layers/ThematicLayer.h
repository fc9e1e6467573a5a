// The layer of the user's own objects: curved texts and arrows, text
// blocks, symbols, sites and regions that the design view creates. It owns
// none of them (the engine does, they carry GOF_USER); it draws them, hands
// them the mouse, the cursor and their popups, and makes new ones.
//
// Objects are named by pointer and looked up in the engine's array before
// each use: the site layer's rebuilds and removals move the indexes while
// a popup is open, and a deleted object must never be reached.
#pragma once

#include <memory>

#include "mapengine/MapLayer.h"
#include "mapengine/layers/ObjectPainter.h"

class CGraphicObject;

// The layer's context menu is open.
constexpr DWORD TLF_MENUOPEN = 0x1000;

class CThematicMapLayer : public CMapLayer {
    DECLARE_SERIAL(CThematicMapLayer)

public:
    CThematicMapLayer();
    // Deletes every user object of the engine with it.
    ~CThematicMapLayer() override;

    // What an engine with menus installs as its Design View layer.
    static std::unique_ptr<CMapLayer> Make();

    BOOL OnCommand(WPARAM wParam, UINT notifyCode, LPARAM lParam, POINT* lastRButtonUp) override;
    BOOL Attach(const std::string& name) override;
    void Draw(CDC* pDC, const DirtyRectList* dirtyRects, uint32_t* pBits) override;
    void OnMouseMove(CDC* pDC, UINT keyFlags, int x, int y) override;
    void OnLButtonDown(CDC* pDC, UINT keyFlags, int x, int y) override;
    void OnLButtonUp(CDC* pDC, UINT keyFlags, int x, int y) override;
    void OnRButtonDown(CDC* pDC, UINT keyFlags, int x, int y) override;
    void OnRButtonUp(CDC* pDC, UINT keyFlags, int x, int y) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message) override;
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags) override;
    BOOL HitTest(int x, int y) override;

    // The design-view creators: each new object gets the engine and starts
    // its placing; it joins the engine's array unless it refuses to be made.
    // They give the object, or null.
    CGraphicObject* NewCurvedArrow();
    CGraphicObject* NewCurvedText();
    CGraphicObject* NewSymbol();
    CGraphicObject* NewSite();
    CGraphicObject* NewRegion();
    CGraphicObject* NewTextBlock();
    // The creator of a design-view command (40003-40008); null for others.
    CGraphicObject* NewObjectFor(UINT commandId);

    // The popup's commands, on the object its popup was opened for (the
    // last one hit), while that object still exists.
    void DeleteSelectedObject();
    void ShowSelectedProperties();
    void AddSelectedToFeatureDatabase();

    // The last whole drawing laid nothing but kept pixels, which a whole
    // drawing of the same scene lays again without asking the objects.
    bool KeepsScene() const { return m_KeptScene.Known(); }

    // The object the last hit test found, null when none or gone.
    CGraphicObject* HitObject() const { return Live(m_pHit); }

private:
    bool IsOwnObject(const CGraphicObject* o) const;
    CGraphicObject* Live(CGraphicObject* o) const;
    // The first own object with any of the flags, in array order.
    CGraphicObject* FirstOwnWith(DWORD flags) const;
    // The first selected own object, unless it is keep, loses its
    // selection and is repainted later.
    void DeselectOther(const CGraphicObject* keep);
    CGraphicObject* Adopt(CGraphicObject* fresh);

    // What a whole drawing of the unchanged scene lays again. Whatever the
    // layer hands its objects (the mouse, keys, commands) may change them.
    CKeptScene m_KeptScene;
    CGraphicObject* m_pHit = nullptr;
    CGraphicObject* m_pPressed = nullptr;
    CGraphicObject* m_pMenu = nullptr;
};
