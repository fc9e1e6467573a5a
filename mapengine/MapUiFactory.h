// The dialogs that the engine, its layers and its objects open, as the
// engine sees them. They live in the user-interface library above the
// engine (mapui), whose factory the program installs once at start-up;
// tests install their own. Without a factory, or for a part the installed
// one does not offer, the command that opens it is grey and opens nothing.
//
//   IMapUiFactory* ui = MapUiFactoryFor(MapUiPart::GridScaleSheet);
//   std::unique_ptr<IGridScalePropertySheet> sheet =
//       ui ? ui->MakeGridScalePropertySheet("Graticule / Scale Properties", engine, 0) : nullptr;
#pragma once

#include <memory>
#include <string>

#include "platform/base/wintypes.h"

class CMapView;
class IFeatureSelector;
class IGridScalePropertySheet;
class IObjectPropertySheet;
class IProjectionPropertySheet;

// What the "Text Attributes" dialog gives a new curved text.
struct CurvedTextAttributes {
    std::string text;
    COLORREF colour = 0;
    LOGFONTA font;
};

enum class MapUiPart {
    ObjectSheet,      // an object's "P&roperties"
    ProjectionSheet,  // the engine's "&Properties..."
    GridScaleSheet,   // the graticule's "&Properties"
    FeatureSelector,  // "Map Features"
    TextAttributes,   // what a new curved text asks first
};

class IMapUiFactory {
public:
    virtual ~IMapUiFactory();

    virtual bool Offers(MapUiPart part) const = 0;

    // The makers give a sheet with its caption, the view of the engine it
    // belongs to (whose window is the sheet's parent and hears of Apply) and
    // the index of the page shown first; nullptr for a part not offered.
    virtual std::unique_ptr<IObjectPropertySheet> MakeObjectPropertySheet(const std::string& caption,
                                                                          CMapView* owner, UINT firstPage) = 0;
    // initString: the engine's projection parameter string.
    virtual std::unique_ptr<IProjectionPropertySheet> MakeProjectionPropertySheet(const std::string& caption,
                                                                                  const std::string& initString,
                                                                                  CMapView* engine,
                                                                                  UINT firstPage) = 0;
    virtual std::unique_ptr<IGridScalePropertySheet> MakeGridScalePropertySheet(const std::string& caption,
                                                                                CMapView* engine,
                                                                                UINT firstPage) = 0;
    // Its pages set up from the document's shown codes and the view's
    // period mask; a feature clicked in its lists goes into the document.
    virtual std::unique_ptr<IFeatureSelector> MakeFeatureSelector(CMapView& engine) = 0;
    // Asks for a new curved text's attributes; false when cancelled (or
    // not offered), and then the creation is cancelled.
    virtual bool AskTextAttributes(CurvedTextAttributes& attributes) = 0;
};

// The installed factory (not owned), or nullptr.
IMapUiFactory* InstalledMapUiFactory();
void InstallMapUiFactory(IMapUiFactory* factory);
// The installed factory when it offers the part, else nullptr.
IMapUiFactory* MapUiFactoryFor(MapUiPart part);

// Installs a factory for its lifetime, then puts back the one before.
class CScopedMapUiFactory {
public:
    explicit CScopedMapUiFactory(IMapUiFactory* factory) : m_pPrevious(InstalledMapUiFactory())
    {
        InstallMapUiFactory(factory);
    }
    ~CScopedMapUiFactory() { InstallMapUiFactory(m_pPrevious); }
    CScopedMapUiFactory(const CScopedMapUiFactory&) = delete;
    CScopedMapUiFactory& operator=(const CScopedMapUiFactory&) = delete;

private:
    IMapUiFactory* m_pPrevious;
};
