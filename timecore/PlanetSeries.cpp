#include "timecore/PlanetSeries.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/files.h"
#include "platform/base/resources.h"
#include "timecore/AstroConstants.h"

namespace {

const char kIndexFile[] = "PLANETS.NDX";
const char kTermFile[] = "PLANETS.DAT";

int16_t ReadInt16(const unsigned char* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

double ReadDouble(const unsigned char* p)
{
    uint64_t bits;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&bits, p, sizeof bits);
#else
    bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
#endif
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// pi/128 in three parts: the first two with 30 significant bits, so that
// n times either is exact for |n| < 2^23, that is |x| < 2e5.
constexpr double kStep1 = 0.024543692590668797;
constexpr double kStep2 = 1.5501462174430033e-11;
constexpr double kStep3 = 8.07841090905329e-21;
constexpr double kStepsPerRadian = 40.74366543152521;  // 128/pi
constexpr double kFastLimit = 1e5;

// cos and sin of j pi/128, j = 0..255.
struct StepTable {
    double c[256], s[256];
    StepTable()
    {
        for (int j = 0; j < 256; ++j) {
            c[j] = std::cos(j * (TWO_PI / 256));
            s[j] = std::sin(j * (TWO_PI / 256));
        }
    }
};
const StepTable& Steps()
{
    static const StepTable table;
    return table;
}

// A body's terms arranged for summing: per term the amplitude, the sine and
// cosine of its phase and the index of its frequency among the distinct
// ones (the Earth's 195 terms have 68). Each call then takes one sine and
// cosine per distinct frequency instead of one per term.
struct PreparedSeries {
    const unsigned char* terms = nullptr;
    size_t count = 0;
    std::vector<double> a, cosB, sinB;
    std::vector<uint32_t> freq;
    std::vector<double> c;  // the distinct frequencies
    // cos and sin of c dtau, for the neighbouring instants.
    double dtau = 0.0;
    bool hasStep = false;
    std::vector<double> cosStep, sinStep;
    // cos and sin of c tau at tau - dtau, tau, tau + dtau, per frequency.
    std::vector<double> cosAt[3], sinAt[3];
};

size_t TotalTerms(const CPlanetSeries::IndexRecord& index)
{
    size_t n = 0;
    for (const auto& s : index.series)
        n += static_cast<size_t>(s.count);
    return n;
}

// A pipe or device in the current folder under one of these names is never
// read: it could block the program or never end.
std::FILE* OpenDataFile(const char* name)
{
    const int fd = plat::OpenRegularFile(name, O_RDONLY);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f)
        ::close(fd);
    return f;
}

// Closes the file on every path out of LoadBody.
struct FileCloser {
    std::FILE* f;
    ~FileCloser()
    {
        if (f)
            std::fclose(f);
    }
};

// The body of SeriesSinCos, inlined into the series loop.
inline void SinCosInline(double x, double& sinX, double& cosX)
{
    if (!(std::fabs(x) < kFastLimit)) {
        sinX = std::sin(x);
        cosX = std::cos(x);
        return;
    }
    const StepTable& table = Steps();
    // x = n pi/128 + r with |r| <= pi/256; a plain conversion rounds much
    // faster than a library call.
    const double q = x * kStepsPerRadian;
    const int n = static_cast<int>(q >= 0.0 ? q + 0.5 : q - 0.5);
    const double k = n;
    const double r = ((x - k * kStep1) - k * kStep2) - k * kStep3;
    const double z = r * r;
    // Taylor series; on |r| <= pi/256 the first omitted terms are below 1e-19.
    const double cosR = 1.0 + z * (-1.0 / 2 + z * (1.0 / 24 + z * (-1.0 / 720)));
    const double sinR = r + r * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040)));
    const int j = n & 255;
    cosX = table.c[j] * cosR - table.s[j] * sinR;
    sinX = table.s[j] * cosR + table.c[j] * sinR;
}

}  // namespace

void SeriesSinCos(double x, double* sinX, double* cosX)
{
    SinCosInline(x, *sinX, *cosX);
}

double SeriesCos(double x)
{
    double s, c;
    SeriesSinCos(x, &s, &c);
    return c;
}

namespace {

void PrepareTerms(PreparedSeries& ps, const unsigned char* terms, size_t count)
{
    ps.terms = terms;
    ps.count = count;
    ps.a.resize(count);
    ps.cosB.resize(count);
    ps.sinB.resize(count);
    ps.freq.resize(count);
    ps.c.clear();
    ps.hasStep = false;
    std::unordered_map<uint64_t, uint32_t> seen;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* t = terms + i * CPlanetSeries::kTermBytes;
        ps.a[i] = ReadDouble(t);
        SinCosInline(ReadDouble(t + 8), ps.sinB[i], ps.cosB[i]);
        const double c = ReadDouble(t + 16);
        uint64_t bits;
        std::memcpy(&bits, &c, sizeof bits);
        const auto found = seen.emplace(bits, static_cast<uint32_t>(ps.c.size()));
        if (found.second)
            ps.c.push_back(c);
        ps.freq[i] = found.first->second;
    }
    for (int j = 0; j < 3; ++j) {
        ps.cosAt[j].resize(ps.c.size());
        ps.sinAt[j].resize(ps.c.size());
    }
}

void PrepareStep(PreparedSeries& ps, double dtau)
{
    if (ps.hasStep && ps.dtau == dtau)
        return;
    ps.cosStep.resize(ps.c.size());
    ps.sinStep.resize(ps.c.size());
    for (size_t u = 0; u < ps.c.size(); ++u)
        SinCosInline(ps.c[u] * dtau, ps.sinStep[u], ps.cosStep[u]);
    ps.dtau = dtau;
    ps.hasStep = true;
}

}  // namespace

bool ParsePlanetIndex(const unsigned char* bytes, CPlanetSeries::IndexRecord& out)
{
    CPlanetSeries::IndexRecord rec;
    for (int i = 0; i < CPlanetSeries::kSeries; ++i) {
        rec.series[i].first = ReadInt16(bytes + 4 * i);
        rec.series[i].count = ReadInt16(bytes + 4 * i + 2);
        if (rec.series[i].first < 0 || rec.series[i].count < 0) {
            out = CPlanetSeries::IndexRecord();
            return false;
        }
    }
    out = rec;
    return true;
}

CPlanetSeries::CPlanetSeries() : m_pTerms{}, m_nTerms{}, m_Index{}, m_bEarthFromResource(false)
{
}

CPlanetSeries::~CPlanetSeries() = default;

void CPlanetSeries::ClearBody(int body)
{
    m_Index[body] = IndexRecord();
    m_pTerms[body] = nullptr;
    m_nTerms[body] = 0;
    m_Owned[body].clear();
    m_Owned[body].shrink_to_fit();
    if (body == kEarth)
        m_bEarthFromResource = false;
}

int CPlanetSeries::LoadEarthFromResource()
{
    const auto index = plat::FindResource("TZDB", 102);
    const auto terms = plat::FindResource("TZDB", 103);
    if (index.size != kIndexBytes || terms.empty())
        return 0;
    IndexRecord rec;
    if (!ParsePlanetIndex(index.data, rec))
        return 0;
    const size_t n = TotalTerms(rec);
    if (terms.size < n * kTermBytes)
        return 0;
    ClearBody(kEarth);
    m_Index[kEarth] = rec;
    m_pTerms[kEarth] = terms.data;
    m_nTerms[kEarth] = n;
    m_bEarthFromResource = true;
    return 1;
}

void CPlanetSeries::LoadBody(int body)
{
    if (body < 0 || body >= kBodies)
        return;
    ClearBody(body);

    FileCloser ndx{OpenDataFile(kIndexFile)};
    if (!ndx.f)
        return;
    unsigned char raw[kIndexBytes];
    if (std::fseek(ndx.f, static_cast<long>(kIndexBytes * body), SEEK_SET) != 0
        || std::fread(raw, 1, kIndexBytes, ndx.f) != kIndexBytes)
        return;
    IndexRecord rec;
    if (!ParsePlanetIndex(raw, rec))
        return;
    const size_t n = TotalTerms(rec);

    FileCloser dat{OpenDataFile(kTermFile)};
    if (!dat.f || std::fseek(dat.f, 0, SEEK_END) != 0)
        return;
    const long size = std::ftell(dat.f);
    if (size < 0)
        return;
    const size_t termsInFile = static_cast<size_t>(size) / kTermBytes;
    // The body's block starts at its L0; every series must lie in the file.
    const size_t start = static_cast<size_t>(rec.series[0].first);
    if (start + n > termsInFile)
        return;
    for (const auto& s : rec.series) {
        if (static_cast<size_t>(s.first) + static_cast<size_t>(s.count) > termsInFile)
            return;
    }
    std::vector<unsigned char> bytes(n * kTermBytes);
    if (n > 0) {
        if (std::fseek(dat.f, static_cast<long>(start * kTermBytes), SEEK_SET) != 0
            || std::fread(bytes.data(), 1, bytes.size(), dat.f) != bytes.size())
            return;
    }
    m_Index[body] = rec;
    m_Owned[body] = std::move(bytes);
    m_pTerms[body] = m_Owned[body].empty() ? nullptr : m_Owned[body].data();
    m_nTerms[body] = n;
}

void CPlanetSeries::SumSeries(int body, double tau, double dtau, int n, double out[3][3]) const
{
    const unsigned char* p = m_pTerms[body];
    const size_t available = p ? m_nTerms[body] : 0;
    const double taus[3] = {n == 3 ? tau - dtau : tau, tau, tau + dtau};

    // Only the compiled-in terms stay put and unchanged, so only they are
    // kept prepared (per thread); a body read from the files is prepared
    // afresh.
    thread_local PreparedSeries cache;
    PreparedSeries local;
    const bool fixed = body == kEarth && m_bEarthFromResource;
    PreparedSeries& ps = fixed ? cache : local;
    if (!fixed || ps.terms != p || ps.count != available)
        PrepareTerms(ps, p, available);
    if (n == 3)
        PrepareStep(ps, dtau);

    const size_t distinct = ps.c.size();
    for (size_t u = 0; u < distinct; ++u) {
        double s0, c0;
        SinCosInline(ps.c[u] * tau, s0, c0);
        ps.cosAt[1][u] = c0;
        ps.sinAt[1][u] = s0;
        if (n == 3) {
            // The neighbours by the angle-sum rule.
            const double cd = ps.cosStep[u], sd = ps.sinStep[u];
            ps.cosAt[0][u] = c0 * cd + s0 * sd;
            ps.sinAt[0][u] = s0 * cd - c0 * sd;
            ps.cosAt[2][u] = c0 * cd - s0 * sd;
            ps.sinAt[2][u] = s0 * cd + c0 * sd;
        }
    }

    const double* const a = ps.a.data();
    const double* const cosB = ps.cosB.data();
    const double* const sinB = ps.sinB.data();
    const uint32_t* const freq = ps.freq.data();
    const double* const cos0 = ps.cosAt[0].data();
    const double* const sin0 = ps.sinAt[0].data();
    const double* const cos1 = ps.cosAt[1].data();
    const double* const sin1 = ps.sinAt[1].data();
    const double* const cos2 = ps.cosAt[2].data();
    const double* const sin2 = ps.sinAt[2].data();
    size_t pos = 0;
    for (int c = 0; c < 3; ++c) {
        double value[3] = {0.0, 0.0, 0.0};
        double power[3] = {1.0, 1.0, 1.0};
        for (int k = 0; k < 6; ++k) {
            const size_t count = static_cast<size_t>(m_Index[body].series[6 * c + k].count);
            const size_t end = pos + count < available ? pos + count : available;
            double sum[3] = {0.0, 0.0, 0.0};
            // A cos(B + C tau) at each instant.
            if (n == 3) {
                for (; pos < end; ++pos) {
                    const uint32_t u = freq[pos];
                    sum[0] += a[pos] * (cosB[pos] * cos0[u] - sinB[pos] * sin0[u]);
                    sum[1] += a[pos] * (cosB[pos] * cos1[u] - sinB[pos] * sin1[u]);
                    sum[2] += a[pos] * (cosB[pos] * cos2[u] - sinB[pos] * sin2[u]);
                }
            } else {
                for (; pos < end; ++pos) {
                    const uint32_t u = freq[pos];
                    sum[1] += a[pos] * (cosB[pos] * cos1[u] - sinB[pos] * sin1[u]);
                }
            }
            for (int j = 0; j < 3; ++j) {
                value[j] += power[j] * sum[j];
                power[j] *= taus[j];
            }
        }
        for (int j = 0; j < 3; ++j)
            out[j][c] = value[j];
    }
}

namespace {

// Reduction of the longitude and conversion to the FK5 frame.
void FinishPosition(double T, const double v[3], CHeliocentricPosition& out)
{
    const double L = v[0] - std::floor(v[0] / TWO_PI) * TWO_PI;
    const double B = v[1];
    const double Lp = L - (1.397 * T + 0.00031 * T * T) * DEG_TO_RAD;
    const double cosLp = std::cos(Lp), sinLp = std::sin(Lp);
    const double dL = (-0.09033 + 0.03916 * (cosLp + sinLp) * std::tan(B)) * ARCSEC_TO_RAD;
    const double dB = 0.03916 * (cosLp - sinLp) * ARCSEC_TO_RAD;
    out.L = L + dL;
    out.B = B + dB;
    out.R = v[2];
}

}  // namespace

int CPlanetSeries::Load(int body)
{
    if (body == -1) {
        if (!LoadEarthFromResource())
            LoadBody(kEarth);
        return kEarth;
    }
    LoadBody(body);
    return body;
}

void CPlanetSeries::GetHeliocentricPosition(double T, CHeliocentricPosition& out, int body)
{
    const int use = Load(body);
    double v[3][3] = {};
    if (use >= 0 && use < kBodies)
        SumSeries(use, 0.1 * T, 0.0, 1, v);
    FinishPosition(T, v[1], out);
}

void CPlanetSeries::GetHeliocentricPositions3(double T, double step, CHeliocentricPosition out[3], int body)
{
    const int use = Load(body);
    double v[3][3] = {};
    if (use >= 0 && use < kBodies)
        SumSeries(use, 0.1 * T, 0.1 * step, 3, v);
    for (int j = 0; j < 3; ++j)
        FinishPosition(T + (j - 1) * step, v[j], out[j]);
}
