// Feeds arbitrary bytes to the polygon data reader: the first two bytes give
// how many of the rest form the ".sdf", the others are its ".sdx". Data that
// opens has every polygon read, and its polygon-run index is built on a new
// quadtree split a few times, as the engine's command does; with readable
// data the build must succeed. Data refused on opening is a pass.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzQt.h"
#include "mapengine/index/PolygonData.h"
#include "mapengine/index/QuadTree.h"
#include "platform/base/files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = fuzzsupport::ScratchDir();
    if (!fuzzsupport::WriteTwoFiles(data, size, folder + "/outline.sdf", folder + "/outline.sdx"))
        return 0;

    CCIAMapLayer reader;
    if (!reader.Open(folder + "/outline.sdf", (data[0] & 1) != 0))
        return 0;
    std::vector<GeoPoint> points;
    for (int i = 0; i < reader.GetPolygonCount(); ++i) {
        const int n = reader.GetPolygon(i, &points);
        if (n < 0 || static_cast<size_t>(n) != points.size() || reader.GetPolygonOffset(i) < 6)
            __builtin_trap();  // every polygon of data that opened reads whole
    }

    ::unlink((folder + "/Tree.dat").c_str());
    CQuadTree tree;
    tree.SetFilePath(folder + "/Tree.dat");
    if (!tree.Open(FALSE))
        __builtin_trap();
    for (const GeoPoint& p : {GeoPoint{10, 10}, GeoPoint{100, 80}, GeoPoint{-60, -30}})
        tree.SubdivideAt(p);
    if (!tree.BuildPolygonIndex(reader, folder + "/outline.lst"))
        __builtin_trap();
    tree.Close();
    return 0;
}
