// The "Line" page of a region's sheet: the colour, line style and width of
// the clicked segment, and whether they go to every segment of its outline.
//
// Its controls are not built yet, so the sheet gives it no tab (see
// GOProperties.h); the values go from SetRegionLine to GetRegionLine
// unchanged, with "Apply to all line segments" cleared.
#pragma once

#include "platform/ui/dialogs/propertysheet.h"

class CPPGRgnObjLine : public CPropertyPage {
public:
    CPPGRgnObjLine() : CPropertyPage(140, 127, "Line") {}

    COLORREF m_crSegment = 0;
    COLORREF m_crPreview = 0;
    int m_nLineStyle = 0;
    int m_nWidth = 0;
    BOOL m_bApplyToAll = FALSE;
};
