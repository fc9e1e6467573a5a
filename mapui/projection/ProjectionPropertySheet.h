// "Map Engine Properties": the projection sheet of a map engine, with the
// Projection, Viewport and Shape pages. It moves the engine's values in and
// out through IProjectionPropertySheet (mapengine/engine/
// ProjectionPropertySheet.h) and never sees the engine.
//
// Limits and boundaries travel as degree texts: longitudes in the compact
// form with E or W, latitudes with N or S, read back as far as they parse.
// OK checks a parameter string through the projection driver: a string
// with an option ("-V") or one the library cannot set up, or that cannot
// show the coordinate limits the engine will fit, is refused with its
// reason and the Projection page comes back with the string selected.
#pragma once

#include <string>

#include "mapengine/engine/ProjectionPropertySheet.h"
#include "mapui/projection/PPGMapShape.h"
#include "mapui/projection/PPGViewport.h"
#include "mapui/projection/ProjectionListPage.h"
#include "platform/ui/dialogs/propertysheet.h"

// FormatDegrees flags of the limits and boundaries.
constexpr int kLimitLongitudeFlags = 0x50;
constexpr int kLimitLatitudeFlags = 0x30;

class CProjectionInitProperties : public CPropertySheet, public IProjectionPropertySheet {
public:
    CProjectionInitProperties(const std::string& caption, const std::string& initString, QWidget* parent,
                              UINT firstPage = 0);

    // The three pages in order; the projection page gets the string.
    void AddPages();
    void SetInitString(const std::string& initString) { m_strInitString = initString; }
    std::string GetInitString() const override { return m_strInitString; }

    void SetViewport(const ViewportValues& viewport) override;
    void GetViewport(ViewportValues& viewport) override;
    void SetMapShape(const MapShapeValues& shape) override;
    void GetMapShape(MapShapeValues& shape) override;

    int DoModal() override { return CPropertySheet::DoModal(); }
    void OnOK() override;

    std::string m_strInitString;
    // The engine's extent and drawing rectangle it fits limits to.
    CGeoRect m_EngineExtent;
    RECT m_rcFitTo{0, 0, 0, 0};
    CProjectionListPage m_ProjectionPage;
    CPPGViewport m_ViewportPage;
    CPPGMapShape m_ShapePage;
};
