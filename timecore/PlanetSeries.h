// Heliocentric ecliptic position of a body from VSOP87-form series
// (sums of A cos(B + C tau)). The Earth's abridged series are compiled in;
// other bodies come from "PLANETS.NDX" and "PLANETS.DAT" in the current folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CHeliocentricPosition {
    double L = 0.0;  // longitude, radians
    double B = 0.0;  // latitude, radians
    double R = 0.0;  // radius vector, AU
};

class CPlanetSeries {
public:
    static constexpr int kBodies = 9;
    static constexpr int kEarth = 3;
    static constexpr int kSeries = 18;        // L0..L5, B0..B5, R0..R5
    static constexpr size_t kIndexBytes = 72;  // one body's index record
    static constexpr size_t kTermBytes = 24;   // A, B, C as doubles

    struct SeriesEntry {
        int16_t first = 0;  // index of the series' first term in the term file
        int16_t count = 0;
    };
    struct IndexRecord {
        SeriesEntry series[kSeries];
    };

    CPlanetSeries();
    virtual ~CPlanetSeries();
    CPlanetSeries(const CPlanetSeries&) = delete;
    CPlanetSeries& operator=(const CPlanetSeries&) = delete;

    // Points the Earth at the compiled-in series. 1 on success, 0 when a
    // resource is missing or malformed.
    int LoadEarthFromResource();

    // Reads a body from the files in the current folder. On any failure, or
    // for a body outside 0..8, the body has no terms and every sum is 0.
    void LoadBody(int body);

    // T in Julian centuries from J2000.0 (dynamical time); body -1 is the
    // Earth from the resources, falling back to the files.
    void GetHeliocentricPosition(double T, CHeliocentricPosition& out, int body);
    // The same at T - step, T and T + step (centuries) with one pass over
    // the terms; the same values as three separate calls to within 1e-15.
    void GetHeliocentricPositions3(double T, double step, CHeliocentricPosition out[3], int body);

    // The index record of a body 0..8 (a zero record for any other).
    const IndexRecord& GetIndex(int body) const
    {
        static const IndexRecord none;
        return body >= 0 && body < kBodies ? m_Index[body] : none;
    }
    bool IsEarthFromResource() const { return m_bEarthFromResource; }

private:
    void ClearBody(int body);
    // Loads the body as GetHeliocentricPosition asks; returns the one to sum.
    int Load(int body);
    // The unreduced, uncorrected sums L, B, R for a loaded body: out[1] at
    // tau, and for n == 3 out[0] and out[2] at tau -+ dtau.
    void SumSeries(int body, double tau, double dtau, int n, double out[3][3]) const;

    const unsigned char* m_pTerms[kBodies];
    size_t m_nTerms[kBodies];
    IndexRecord m_Index[kBodies];
    std::vector<unsigned char> m_Owned[kBodies];
    bool m_bEarthFromResource;
};

// cos x, and sin x with cos x, for the series arguments: within 1e-15 of
// the library's values and much faster for |x| below 1e5 (the series'
// whole range for |T| up to 10 centuries); larger or non-finite x go to
// the library.
double SeriesCos(double x);
void SeriesSinCos(double x, double* sinX, double* cosX);

// Parses a 72-byte little-endian index record. False (and a zeroed record)
// when a first index or count is negative.
static_assert(sizeof(CPlanetSeries::IndexRecord) == CPlanetSeries::kIndexBytes, "index record layout");

bool ParsePlanetIndex(const unsigned char* bytes, CPlanetSeries::IndexRecord& out);
