/*
 * Keeps one process-wide, unowned factory pointer, null until installed; MapUiFactoryFor reads it
 * anew on each call, so a newly installed factory takes effect at once.
 */
#include "mapengine/MapUiFactory.h"

namespace {

IMapUiFactory*& Installed()
{
    static IMapUiFactory* factory = nullptr;
    return factory;
}

}  // namespace

IMapUiFactory::~IMapUiFactory() = default;

IMapUiFactory* InstalledMapUiFactory() { return Installed(); }

void InstallMapUiFactory(IMapUiFactory* factory) { Installed() = factory; }

IMapUiFactory* MapUiFactoryFor(MapUiPart part)
{
    IMapUiFactory* factory = Installed();
    return factory && factory->Offers(part) ? factory : nullptr;
}
