// The projection the engine runs its projected transforms through. Until
// the projection wrapper is part of the build every run fails, so the
// engine falls back to its linear transform.
#pragma once

#include "mapengine/GeoRect.h"
#include "platform/base/wintypes.h"

class CEngineProjection {
public:
    void SetKey(int key) { m_nKey = key; }
    int Run(const char*, const double*, double*, int) { return 0; }
    BOOL ProjectBox(const char*, const CGeoRect*, double*, double*) { return FALSE; }

private:
    int m_nKey = 0;
};
