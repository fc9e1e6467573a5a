// The "Feature Code" page of the object sheets: a feature category (one
// bit, 1 to 256) and a feature code named from the engine's feature codes.
//
// Its two lists are not built yet, so the sheet gives it no tab (see
// GOProperties.h); its members carry the values of the Set operations
// through to the Get operations unchanged.
#pragma once

#include "platform/ui/dialogs/propertysheet.h"

class CMapEngine;

class CPPGFeatureCode : public CPropertyPage {
public:
    CPPGFeatureCode() : CPropertyPage(174, 127, "Feature Code") {}

    CMapEngine* m_pMapEngine = nullptr;
    int m_nCategory = 0;
    int m_nCode = 0;
};
