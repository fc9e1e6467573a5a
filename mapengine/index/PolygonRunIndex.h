// The polygon-run index (".lst"): for each leaf of the quadtree, the runs of
// consecutive polygon points that fall into its cell.
//
// Layout, little-endian: the int32 value 10; then, for each leaf with runs,
// in node order, its list at the position stored in the leaf's first word:
// per run the uint32 word offset (in the polygon data) of its first point
// and the uint16 count of its points, ended by the pair (0, 0). A leaf
// without runs holds 0 there.
//
// A run starts with the last point before its cell (the polygon's first
// point for the first run) and counts one point past its last one in the
// cell, so the last run of a polygon counts one past the polygon's end. A
// run is cut into pieces of at most 65535 points that overlap as runs of
// neighbouring cells do.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

struct CPolygonRun {
    DWORD m_nOffset = 0;
    WORD m_nCount = 0;
};

// The value the file starts with.
constexpr int32_t kPolygonRunIndexMagic = 10;
// The longest run a count can hold.
constexpr int kMaxRunPoints = 0xFFFF;
