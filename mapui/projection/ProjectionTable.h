// The named projections that the projection sheet's list offers: each an
// init string of "+" parameters and the name shown for it. Entry 0,
// "Latitude and Longitude", has the empty string: no projection.
// Projections that need parameters the strings do not give get them from
// the projection driver's defaults.
#pragma once

struct ProjectionTableEntry {
    const char* initString;
    const char* name;
};

constexpr int kProjectionTableSize = 120;
extern const ProjectionTableEntry kProjectionTable[kProjectionTableSize];
