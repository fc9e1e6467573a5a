/*
 * Approximates a function of a coordinate pair over a rectangle by a two-dimensional Chebyshev
 * series, one coefficient table for each output. ChebFit samples the function at the Chebyshev
 * nodes and turns the samples into coefficients; ChebEval sums the series at a point, and
 * ChebResidual compares that sum with the function on a separate grid. Both tables are stored row
 * by row, with the u degree choosing the row, so coefficient (j, k) sits at j * nv + k. The
 * polynomials take arguments in [-1, 1], so points are scaled from the series' own low and high
 * corners.
 */
#include "mapengine/projection/Chebyshev.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/cnum.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxDimension = 64;

// T_0 .. T_{n-1} at x in [-1, 1].
void ChebT(double x, int n, double* t)
{
    // Uses T_i = 2x T_{i-1} - T_{i-2}; at x = 0.5 this gives 1, 0.5, -0.5, -1. The buffer must
    // hold n values, with n at least 1.
    t[0] = 1.0;
    if (n > 1)
        t[1] = x;
    for (int i = 2; i < n; ++i)
        t[i] = 2.0 * x * t[i - 1] - t[i - 2];
}

// The two maps are inverses: with lo = 10 and hi = 20, 12.5 becomes -0.5 and back. ToUnit divides
// by hi - lo, so the range must not be empty.
double ToUnit(double x, double lo, double hi) { return (2.0 * x - lo - hi) / (hi - lo); }
double FromUnit(double t, double lo, double hi) { return 0.5 * (hi - lo) * t + 0.5 * (hi + lo); }

}  // namespace

bool ChebFit(const std::function<ProjUV(ProjUV)>& f, ProjUV low, ProjUV high, int nu, int nv,
             ChebSeries* series)
{
    // The strict comparisons keep ToUnit's divisor above zero. The upper limit also bounds the
    // work, since the sums below take nu * nu * nv * nv steps.
    if (!series || !std::isfinite(low.u) || !std::isfinite(low.v) || !std::isfinite(high.u) ||
        !std::isfinite(high.v) || !(low.u < high.u) || !(low.v < high.v) || nu < 2 || nv < 2 ||
        nu > kMaxDimension || nv > kMaxDimension)
        return false;

    // Values at the nodes x_i = cos(pi (i + 1/2) / n).
    std::vector<double> nodeU(static_cast<size_t>(nu)), nodeV(static_cast<size_t>(nv));
    for (int i = 0; i < nu; ++i)
        nodeU[i] = std::cos(kPi * (i + 0.5) / nu);
    for (int k = 0; k < nv; ++k)
        nodeV[k] = std::cos(kPi * (k + 0.5) / nv);
    std::vector<ProjUV> values(static_cast<size_t>(nu) * nv);
    for (int i = 0; i < nu; ++i)
        for (int k = 0; k < nv; ++k) {
            const ProjUV p{FromUnit(nodeU[i], low.u, high.u), FromUnit(nodeV[k], low.v, high.v)};
            const ProjUV r = f(p);
            // One non-finite sample would spread into all the coefficients, so the fit is given
            // up; the caller's series is still untouched here.
            if (!std::isfinite(r.u) || !std::isfinite(r.v))
                return false;
            values[static_cast<size_t>(i) * nv + k] = r;
        }

    // c_jk = (2/nu)(2/nv) sum f(x_i, y_k) T_j(x_i) T_k(y_k), halved for
    // j = 0 and for k = 0 so that evaluation needs no special first terms.
    std::vector<double> tu(static_cast<size_t>(nu) * nu), tv(static_cast<size_t>(nv) * nv);
    // Row i holds every degree at node i, so the sums below look the polynomials up instead of
    // recomputing them.
    for (int i = 0; i < nu; ++i)
        ChebT(nodeU[i], nu, &tu[static_cast<size_t>(i) * nu]);
    for (int k = 0; k < nv; ++k)
        ChebT(nodeV[k], nv, &tv[static_cast<size_t>(k) * nv]);
    ChebSeries s;
    s.low = low;
    s.high = high;
    s.nu = nu;
    s.nv = nv;
    s.cu.assign(static_cast<size_t>(nu) * nv, 0.0);
    s.cv.assign(static_cast<size_t>(nu) * nv, 0.0);
    for (int j = 0; j < nu; ++j)
        for (int m = 0; m < nv; ++m) {
            double su = 0.0, sv = 0.0;
            for (int i = 0; i < nu; ++i)
                for (int k = 0; k < nv; ++k) {
                    const double w = tu[static_cast<size_t>(i) * nu + j] * tv[static_cast<size_t>(k) * nv + m];
                    const ProjUV& r = values[static_cast<size_t>(i) * nv + k];
                    su += r.u * w;
                    sv += r.v * w;
                }
            // For nu = nv = 4 the scale is 0.25, and both halvings bring it to 1/16 for j = m = 0,
            // which makes that coefficient the mean of the 16 samples.
            double scale = 4.0 / (static_cast<double>(nu) * nv);
            if (j == 0)
                scale *= 0.5;
            if (m == 0)
                scale *= 0.5;
            s.cu[static_cast<size_t>(j) * nv + m] = su * scale;
            s.cv[static_cast<size_t>(j) * nv + m] = sv * scale;
        }
    *series = std::move(s);
    return true;
}

ProjUV ChebEval(const ChebSeries& s, ProjUV p)
{
    // Tables that don't match the dimensions give HUGE_VAL in both outputs instead of a read past
    // their end.
    if (s.nu < 1 || s.nv < 1 || s.cu.size() != static_cast<size_t>(s.nu) * s.nv ||
        s.cv.size() != s.cu.size())
        return {HUGE_VAL, HUGE_VAL};
    std::vector<double> tu(static_cast<size_t>(s.nu)), tv(static_cast<size_t>(s.nv));
    ChebT(ToUnit(p.u, s.low.u, s.high.u), s.nu, tu.data());
    ChebT(ToUnit(p.v, s.low.v, s.high.v), s.nv, tv.data());
    ProjUV r{0.0, 0.0};
    for (int j = 0; j < s.nu; ++j)
        for (int k = 0; k < s.nv; ++k) {
            const double w = tu[j] * tv[k];
            r.u += s.cu[static_cast<size_t>(j) * s.nv + k] * w;
            r.v += s.cv[static_cast<size_t>(j) * s.nv + k] * w;
        }
    return r;
}

ProjUV ChebResidual(const std::function<ProjUV(ProjUV)>& f, const ChebSeries& s)
{
    ProjUV worst{0.0, 0.0};
    // Takes twice the larger dimension in both directions, at cell middles, so 4 by 3 terms are
    // checked at 8 by 8 points. The result is the largest absolute error found for each output
    // separately, not a bound between the points.
    const int n = 2 * std::max(s.nu, s.nv);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            const ProjUV p{s.low.u + (s.high.u - s.low.u) * (i + 0.5) / n,
                           s.low.v + (s.high.v - s.low.v) * (k + 0.5) / n};
            const ProjUV want = f(p);
            if (!std::isfinite(want.u) || !std::isfinite(want.v)) {
                const double inf = std::numeric_limits<double>::infinity();
                return {inf, inf};
            }
            const ProjUV got = ChebEval(s, p);
            worst.u = std::max(worst.u, std::fabs(got.u - want.u));
            worst.v = std::max(worst.v, std::fabs(got.v - want.v));
        }
    return worst;
}

std::string ChebText(const ChebSeries& s, double tolerance)
{
    std::string text;
    const std::vector<double>* coefficients[2] = {&s.cu, &s.cv};
    const char* names[2] = {"u", "v"};
    for (int c = 0; c < 2; ++c) {
        text += plat::FormatC("%s: %d %d\n", names[c], s.nu, s.nv);
        for (int j = 0; j < s.nu; ++j)
            for (int k = 0; k < s.nv; ++k) {
                const double value = (*coefficients[c])[static_cast<size_t>(j) * s.nv + k];
                // Smaller terms are left out, but the header line still gives the full dimensions
                // and each term carries its own degrees.
                if (std::fabs(value) >= tolerance)
                    text += plat::FormatC(" %d %d %.15g\n", j, k, value);
            }
    }
    return text;
}
