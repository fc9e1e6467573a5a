// A user-interface factory for engine tests, installed for its lifetime:
// it offers just the parts whose step a test sets.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mapengine/MapUiFactory.h"
#include "mapengine/engine/FeatureSelectorSheet.h"
#include "mapengine/engine/ProjectionPropertySheet.h"
#include "mapengine/layers/GridScalePropertySheet.h"
#include "mapengine/objects/ObjectPropertySheet.h"

// Stands in for the real dialogs by passing each request of the engine to a function the test has
// set. An empty function means the part is not offered: Offers says false for it, and the matching
// Make or Ask method gives null or false. Both look at the function at the time of the call, so a
// test can set or clear a step while the factory is installed.
struct FakeMapUi : IMapUiFactory {
    std::function<std::unique_ptr<IObjectPropertySheet>(const std::string& caption, CMapView* owner, UINT page)>
        objectSheet;
    std::function<std::unique_ptr<IProjectionPropertySheet>(const std::string& caption, const std::string& init,
                                                            CMapView* engine, UINT page)>
        projectionSheet;
    std::function<std::unique_ptr<IGridScalePropertySheet>(const std::string& caption, CMapView* engine,
                                                           UINT page)>
        gridScaleSheet;
    std::function<std::unique_ptr<IFeatureSelector>(CMapView& engine)> featureSelector;
    std::function<bool(CurvedTextAttributes& attributes)> textAttributes;
    // Comes last so that the functions exist before the factory is installed and are destroyed
    // only after it is withdrawn. It holds this, so the object must not be copied or moved.
    CScopedMapUiFactory installed{this};

    bool Offers(MapUiPart part) const override
    {
        switch (part) {
        case MapUiPart::ObjectSheet: return static_cast<bool>(objectSheet);
        case MapUiPart::ProjectionSheet: return static_cast<bool>(projectionSheet);
        case MapUiPart::GridScaleSheet: return static_cast<bool>(gridScaleSheet);
        case MapUiPart::FeatureSelector: return static_cast<bool>(featureSelector);
        case MapUiPart::TextAttributes: return static_cast<bool>(textAttributes);
        }
        // Reached only by a value that has no case above; such a part counts as not offered.
        return false;
    }
    std::unique_ptr<IObjectPropertySheet> MakeObjectPropertySheet(const std::string& caption, CMapView* owner,
                                                                  UINT page) override
    {
        // The check matters because calling an empty std::function throws. The caller owns the
        // sheet returned, and a set function may itself return null to play a failed creation.
        return objectSheet ? objectSheet(caption, owner, page) : nullptr;
    }
    std::unique_ptr<IProjectionPropertySheet> MakeProjectionPropertySheet(const std::string& caption,
                                                                          const std::string& init,
                                                                          CMapView* engine, UINT page) override
    {
        return projectionSheet ? projectionSheet(caption, init, engine, page) : nullptr;
    }
    std::unique_ptr<IGridScalePropertySheet> MakeGridScalePropertySheet(const std::string& caption,
                                                                        CMapView* engine, UINT page) override
    {
        return gridScaleSheet ? gridScaleSheet(caption, engine, page) : nullptr;
    }
    std::unique_ptr<IFeatureSelector> MakeFeatureSelector(CMapView& engine) override
    {
        return featureSelector ? featureSelector(engine) : nullptr;
    }
    bool AskTextAttributes(CurvedTextAttributes& attributes) override
    {
        // With no function set, the answer is false and the attributes stay untouched; otherwise
        // the function may edit them in place before it answers.
        return textAttributes && textAttributes(attributes);
    }
};
