// The "Colors" page of the "Map Features" sheet: a page without controls
// that only knows the engine.
#pragma once

#include "platform/ui/dialogs/propertysheet.h"

class CMapView;

class CPPGColorSelector : public CPropertyPage {
public:
    CPPGColorSelector() : CPropertyPage(196, 157, "Colors") {}

    CMapView* m_pMapEngine = nullptr;
};
