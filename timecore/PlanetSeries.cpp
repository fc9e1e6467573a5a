#include "timecore/PlanetSeries.h"

#include <cmath>
#include <cstdio>
#include <cstring>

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
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

size_t TotalTerms(const CPlanetSeries::IndexRecord& index)
{
    size_t n = 0;
    for (const auto& s : index.series)
        n += static_cast<size_t>(s.count);
    return n;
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

    FileCloser ndx{std::fopen(kIndexFile, "rb")};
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

    FileCloser dat{std::fopen(kTermFile, "rb")};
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

void CPlanetSeries::SumSeries(int body, double tau, double out[3]) const
{
    const unsigned char* p = m_pTerms[body];
    const size_t available = p ? m_nTerms[body] : 0;
    size_t pos = 0;
    for (int c = 0; c < 3; ++c) {
        double value = 0.0;
        double power = 1.0;
        for (int k = 0; k < 6; ++k) {
            const size_t count = static_cast<size_t>(m_Index[body].series[6 * c + k].count);
            double s = 0.0;
            for (size_t i = 0; i < count && pos < available; ++i, ++pos) {
                const unsigned char* t = p + pos * kTermBytes;
                s += ReadDouble(t) * std::cos(ReadDouble(t + 8) + ReadDouble(t + 16) * tau);
            }
            value += power * s;
            power *= tau;
        }
        out[c] = value;
    }
}

void CPlanetSeries::GetHeliocentricPosition(double T, CHeliocentricPosition& out, int body)
{
    int use = body;
    if (body == -1) {
        use = kEarth;
        if (!LoadEarthFromResource())
            LoadBody(kEarth);
    } else {
        LoadBody(body);
    }

    double v[3] = {0.0, 0.0, 0.0};
    if (use >= 0 && use < kBodies)
        SumSeries(use, 0.1 * T, v);

    double L = v[0] - std::floor(v[0] / TWO_PI) * TWO_PI;
    const double B = v[1];
    // Conversion to the FK5 frame.
    const double Lp = L - (1.397 * T + 0.00031 * T * T) * DEG_TO_RAD;
    const double dL = (-0.09033 + 0.03916 * (std::cos(Lp) + std::sin(Lp)) * std::tan(B)) * ARCSEC_TO_RAD;
    const double dB = 0.03916 * (std::cos(Lp) - std::sin(Lp)) * ARCSEC_TO_RAD;
    out.L = L + dL;
    out.B = B + dB;
    out.R = v[2];
}
