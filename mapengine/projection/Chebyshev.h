// Two-dimensional Chebyshev approximation of a point function over a
// rectangle, each output coordinate a series in both inputs.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ProjUV {
    double u = 0.0;
    double v = 0.0;
};

struct ChebSeries {
    ProjUV low;
    ProjUV high;
    int nu = 0;
    int nv = 0;
    // nu * nv coefficients per output coordinate, index j * nv + k for the
    // term T_j(u) T_k(v).
    std::vector<double> cu;
    std::vector<double> cv;
};

// Fits f at nu x nv Chebyshev nodes of [low, high]. False when a bound is
// not finite, the range is empty, a dimension is below 2 or above 64, or f
// fails (returns a non-finite value) at a node.
bool ChebFit(const std::function<ProjUV(ProjUV)>& f, ProjUV low, ProjUV high, int nu, int nv,
             ChebSeries* series);

// The series at p (p inside the fitted rectangle).
ProjUV ChebEval(const ChebSeries& series, ProjUV p);

// The largest difference between f and the series over a grid of points
// between the nodes; infinity when f fails at one of them.
ProjUV ChebResidual(const std::function<ProjUV(ProjUV)>& f, const ChebSeries& series);

// The coefficients at least tolerance in size, one "j k value" line each,
// under a "u:" and a "v:" heading with the dimensions.
std::string ChebText(const ChebSeries& series, double tolerance);
