// The site fields for a city on a map: where it stands, its name, symbol 1,
// and the city itself as the link data, so that a click on the site leads
// back to the city.
#pragma once

#include <cstdint>
#include <string>

#include "mapengine/objects/SiteDefinition.h"
#include "platform/base/cnum.h"
#include "timecore/City.h"

inline SiteDefinition CitySiteFields(const CCity& city, int linkKind, const char* linkCaption)
{
    // The fields go in as they are: a name may hold commas.
    SiteDefinition fields;
    fields.longitude = city.m_dLongitude;
    fields.latitude = city.m_dLatitude;
    fields.name = city.m_strName;
    fields.linkKind = linkKind;
    fields.linkCaption = linkCaption;
    fields.linkData = plat::FormatC("%lld", static_cast<long long>(reinterpret_cast<intptr_t>(&city)));
    fields.symbol = 1;
    return fields;
}
