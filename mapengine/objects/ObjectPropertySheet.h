// The property sheet of a graphic object, as the objects see it. The sheet
// itself and its pages live in the user-interface library above the engine
// (mapui), whose factory makes it (mapengine/MapUiFactory.h); without one
// there is no sheet, and "P&roperties" stays grey.
//
// How an object uses it (every kind follows these steps):
//
//   std::unique_ptr<IObjectPropertySheet> sheet = MakeObjectPropertySheet(*this, "Bezier Arrow");
//   if (!sheet) return;
//   sheet->AddBezierArrowPages();                 // the tabs of the kind, in order
//   GiveSizeControl(*sheet, *this); sheet->SetBezierArrow(arrow); GiveLinks(*sheet, *this);
//   m_pPropertySheet = sheet.get();               // while it runs, for ApplyProperties
//   if (sheet->DoModal() != IDCANCEL) { TakeSizeControl(*sheet, *this); sheet->GetBezierArrow(arrow); ... }
//   m_pPropertySheet = nullptr;
//
// (arrow: a BezierArrowValues made from the object's members, and taken
// back into them.)
//
// Set operations copy values into the pages before the sheet opens; Get
// operations read them back after it closed with anything but Cancel. A
// page the user never opened gives back exactly what its Set put there,
// and so does a page the program does not have yet. The sheet never sees
// the object: everything travels through the plain values of
// ObjectSheetValues.h, one per page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapengine/objects/ObjectSheetValues.h"
#include "platform/base/wintypes.h"
#include "platform/ui/messagebox.h"

class CGraphicObject;
class CInformationLink;
class CMapView;
class CSiteObject;

using ObjectLinks = std::vector<std::unique_ptr<CInformationLink>>;

class IObjectPropertySheet {
public:
    virtual ~IObjectPropertySheet();

    // Page sets; each adds its tabs in order after those already added.
    virtual void AddBezierTextPages() = 0;
    virtual void AddBezierArrowPages() = 0;
    virtual void AddTextBlockPages() = 0;
    virtual void AddRegionPointPage() = 0;
    virtual void AddRegionLinePage() = 0;
    virtual void AddRegionPages() = 0;
    virtual void AddSitePages() = 0;

    virtual void SetSizeControl(const SizeControlValues& size) = 0;
    virtual void GetSizeControl(SizeControlValues& size) = 0;
    virtual void SetBezierText(const BezierTextValues& text, const FeatureCodeValues& code) = 0;
    virtual void GetBezierText(BezierTextValues& text, FeatureCodeValues& code) = 0;
    virtual void SetBezierArrow(const BezierArrowValues& arrow) = 0;
    virtual void GetBezierArrow(BezierArrowValues& arrow) = 0;
    virtual void SetTextBlock(const TextBlockValues& block) = 0;
    virtual void GetTextBlock(TextBlockValues& block) = 0;
    virtual void SetRegionFill(const RegionFillValues& fill) = 0;
    virtual void GetRegionFill(RegionFillValues& fill) = 0;
    // Objects give applyToAll cleared, as the page starts.
    virtual void SetRegionLine(const RegionLineValues& line) = 0;
    virtual void GetRegionLine(RegionLineValues& line) = 0;
    virtual void SetRegionPoint(const RegionPointValues& point) = 0;
    virtual void GetRegionPoint(RegionPointValues& point) = 0;
    virtual void SetLinks(const ObjectLinks& links, const LinkValues& values) = 0;
    virtual void GetLinks(ObjectLinks& links, LinkValues& values) = 0;
    virtual void SetTimePeriods(DWORD periodMask) = 0;
    virtual void GetTimePeriods(DWORD* periodMask) = 0;
    virtual void SetSite(const CSiteObject& site) = 0;
    virtual void GetSite(CSiteObject& site) = 0;

    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;
};

// The sheet for an object, owned by its engine (whose window is told of
// Apply and whose feature codes name the codes) and opening on page 0;
// nullptr when no installed factory offers it.
std::unique_ptr<IObjectPropertySheet> MakeObjectPropertySheet(const CGraphicObject& object,
                                                              const std::string& caption);

// The size values of curved texts, arrows and text blocks: Automatic is
// flag 0x100, Auto Hide 0x8000 (Take sets or clears both).
void GiveSizeControl(IObjectPropertySheet& sheet, const CGraphicObject& object);
void TakeSizeControl(IObjectPropertySheet& sheet, CGraphicObject& object);
void GiveLinks(IObjectPropertySheet& sheet, const CGraphicObject& object);
void TakeLinks(IObjectPropertySheet& sheet, CGraphicObject& object);
// What every object does once the sheet's values are in: it is the user's
// now, no longer a label of one layout.
void MarkEditedByUser(CGraphicObject& object);
// Redraws the object's area before the change and, when its bounds moved
// in that drawing, its new area too (a longer text reaches further).
void RedrawEditedObject(CGraphicObject& object);
