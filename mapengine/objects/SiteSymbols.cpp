// Kept apart from the drawing sources: the feature-code header and the
// drawing helpers both name the strip's cell constants.
#include "mapengine/FeatureCodes.h"
#include "mapengine/objects/SiteObject.h"

int SiteSymbolForCode(int code) { return CFeatureCodeInfo::GetSymbolIndex(code); }
