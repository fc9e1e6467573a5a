// The "Time Periods" page: the periods of history an object belongs to, as
// a bit mask.
//
// Its check boxes are not built yet, so the object sheets give it no tab
// (see GOProperties.h); the mask goes from SetTimePeriods to
// GetTimePeriods unchanged.
#pragma once

#include "platform/ui/dialogs/propertysheet.h"

class CMapEngine;

class CPPGTimeSelector : public CPropertyPage {
public:
    CPPGTimeSelector() : CPropertyPage(196, 157, "Time Periods") {}

    CMapEngine* m_pMapEngine = nullptr;
    DWORD m_dwPeriodMask = 0;
};
