// Earth series from the compiled-in resources, and other bodies from the
// files in the current folder, including broken ones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/base/resources.h"
#include "timecore/AstroConstants.h"
#include "timecore/PlanetSeries.h"

namespace {

using Bytes = std::vector<unsigned char>;

void PutInt16(Bytes& b, int v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void PutDouble(Bytes& b, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

struct Term {
    double a, b, c;
};

// An index record for 18 series with the given counts, the first series
// starting at term `first`.
Bytes IndexRecord(int first, const int (&counts)[18])
{
    Bytes b;
    for (int i = 0; i < 18; ++i) {
        PutInt16(b, first);
        PutInt16(b, counts[i]);
        first += counts[i];
    }
    return b;
}

Bytes TermBytes(const std::vector<Term>& terms)
{
    Bytes b;
    for (const auto& t : terms) {
        PutDouble(b, t.a);
        PutDouble(b, t.b);
        PutDouble(b, t.c);
    }
    return b;
}

void WriteFile(const std::string& name, const Bytes& bytes)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

// Runs each test in a fresh empty folder, since the files are read from the
// current one.
class PlanetFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        m_old = buf;
        char tmpl[] = "/tmp/planets-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
    }
    void TearDown() override
    {
        std::remove("PLANETS.NDX");
        std::remove("PLANETS.DAT");
        ASSERT_EQ(chdir(m_old.c_str()), 0);
        rmdir(m_dir.c_str());
    }
    std::string m_old, m_dir;
};

// Writes the compiled-in Earth series as the files, behind zeroed index
// records for the three bodies before it and zeroed terms before its first.
// False when the resources are missing.
bool WriteEarthFiles()
{
    const plat::ResourceSpan ndx = plat::FindResource("TZDB", 102);
    const plat::ResourceSpan dat = plat::FindResource("TZDB", 103);
    if (ndx.empty() || dat.empty())
        return false;
    Bytes index(3 * 72, 0);
    index.insert(index.end(), ndx.data, ndx.data + ndx.size);
    Bytes terms(455 * 24, 0);
    terms.insert(terms.end(), dat.data, dat.data + dat.size);
    WriteFile("PLANETS.NDX", index);
    WriteFile("PLANETS.DAT", terms);
    return true;
}

// A small body: L0 two terms, L1 one, B0 one, R0 one.
const int kSmallCounts[18] = {2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
const std::vector<Term> kSmallTerms = {
    {1.0, 0.0, 0.0}, {0.5, 0.0, 0.0}, {2.0, 0.0, 0.0}, {0.01, 0.0, 0.0}, {1.5, 0.0, 0.0}};

// The sums of the small body without the frame correction, at tau = 1.
constexpr double kSmallL = 3.5, kSmallB = 0.01, kSmallR = 1.5;

bool IndexIsZero(const CPlanetSeries& s, int body)
{
    for (const auto& e : s.GetIndex(body).series) {
        if (e.first != 0 || e.count != 0)
            return false;
    }
    return true;
}

}  // namespace

TEST(PlanetSeries, EarthResourcesHaveTheDocumentedIndex)
{
    const plat::ResourceSpan ndx = plat::FindResource("TZDB", 102);
    const plat::ResourceSpan dat = plat::FindResource("TZDB", 103);
    ASSERT_EQ(ndx.size, 72u);
    ASSERT_EQ(dat.size, 195u * 24u);
    CPlanetSeries::IndexRecord rec;
    ASSERT_TRUE(ParsePlanetIndex(ndx.data, rec));
    const int first[18] = {455, 519, 553, 573, 580, 583, 584, 589, 591,
                           591, 591, 591, 591, 631, 641, 647, 649, 650};
    const int count[18] = {64, 34, 20, 7, 3, 1, 5, 2, 0, 0, 0, 0, 40, 10, 6, 2, 1, 0};
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(rec.series[i].first, first[i]) << i;
        EXPECT_EQ(rec.series[i].count, count[i]) << i;
    }
}

// Garbage files in the current folder would spoil the result if the Earth
// were read from them.
TEST_F(PlanetFilesTest, EarthComesFromTheResourcesWithoutTheFiles)
{
    WriteFile("PLANETS.NDX", Bytes(9 * 72, 0x11));
    WriteFile("PLANETS.DAT", Bytes(4096, 0x7F));
    CPlanetSeries series;
    CHeliocentricPosition p;
    series.GetHeliocentricPosition(0.0, p, -1);
    EXPECT_TRUE(series.IsEarthFromResource());
    EXPECT_NEAR(p.L * RAD_TO_DEG, 100.38, 0.01);
    EXPECT_NEAR(p.B * RAD_TO_DEG, 0.0, 1e-3);
    EXPECT_NEAR(p.R, 0.9833, 1e-4);
}

TEST(PlanetSeries, EarthMatchesAKnownPosition)
{
    // 1992 October 13.0 TD: L 19.907372 deg, B -0.000179 deg, R 0.99760775 AU
    // before the frame correction (Meeus, example 25.b), which moves L by
    // about -0.09 and B by about +0.04 seconds of arc.
    CPlanetSeries series;
    CHeliocentricPosition p;
    series.GetHeliocentricPosition(-0.072183436, p, -1);
    EXPECT_NEAR(p.L * RAD_TO_DEG, 19.907372 - 0.09033 / 3600.0, 3e-6);
    EXPECT_NEAR(p.B * RAD_TO_DEG, -0.000179, 3e-5);
    EXPECT_NEAR(p.R, 0.99760775, 2e-8);
}

TEST_F(PlanetFilesTest, BodyIsSummedFromTheFiles)
{
    // Body 2 has its block at term 3, after three terms that must not count.
    Bytes ndx(2 * 72, 0);
    const Bytes rec = IndexRecord(3, kSmallCounts);
    ndx.insert(ndx.end(), rec.begin(), rec.end());
    std::vector<Term> terms = {{9.0, 0, 0}, {9.0, 0, 0}, {9.0, 0, 0}};
    terms.insert(terms.end(), kSmallTerms.begin(), kSmallTerms.end());
    WriteFile("PLANETS.NDX", ndx);
    WriteFile("PLANETS.DAT", TermBytes(terms));

    CPlanetSeries series;
    CHeliocentricPosition p;
    series.GetHeliocentricPosition(10.0, p, 2);  // tau = 1
    EXPECT_DOUBLE_EQ(p.R, kSmallR);
    // The frame correction is below a second of arc.
    EXPECT_NEAR(p.L, kSmallL, 5 * ARCSEC_TO_RAD);
    EXPECT_NEAR(p.B, kSmallB, 5 * ARCSEC_TO_RAD);
    EXPECT_EQ(series.GetIndex(2).series[0].first, 3);
}

TEST_F(PlanetFilesTest, EarthFromTheFilesMatchesTheResources)
{
    ASSERT_TRUE(WriteEarthFiles());

    for (double T : {-1.5, 0.0, 0.24}) {
        CPlanetSeries fromFiles, fromResource;
        CHeliocentricPosition a, b;
        fromFiles.GetHeliocentricPosition(T, a, 3);
        fromResource.GetHeliocentricPosition(T, b, -1);
        EXPECT_FALSE(fromFiles.IsEarthFromResource());
        EXPECT_DOUBLE_EQ(a.L, b.L) << T;
        EXPECT_DOUBLE_EQ(a.B, b.B) << T;
        EXPECT_DOUBLE_EQ(a.R, b.R) << T;
    }
}

TEST_F(PlanetFilesTest, BrokenFilesGiveABodyWithoutTerms)
{
    const Bytes good = IndexRecord(0, kSmallCounts);
    const Bytes goodTerms = TermBytes(kSmallTerms);
    Bytes negativeCount = good;
    negativeCount[2 + 4 * 6] = 0xFF;  // B0 count -1 (low byte)
    negativeCount[3 + 4 * 6] = 0xFF;
    Bytes negativeFirst = good;
    negativeFirst[1] = 0x80;  // L0 first index -32768
    Bytes pastTheEnd = IndexRecord(4, kSmallCounts);  // five terms from term 4
    Bytes hugeCount = good;
    hugeCount[2] = 0xFF;  // L0 count 32767
    hugeCount[3] = 0x7F;

    struct Case {
        const char* what;
        bool writeIndex;
        Bytes index;
        bool writeTerms;
        Bytes terms;
    };
    const Case cases[] = {
        {"no files", false, {}, false, {}},
        {"index without term file", true, good, false, {}},
        {"index record cut short", true, Bytes(good.begin(), good.begin() + 40), true, goodTerms},
        {"empty index file", true, {}, true, goodTerms},
        {"negative count", true, negativeCount, true, goodTerms},
        {"negative first index", true, negativeFirst, true, goodTerms},
        {"block past the end of the term file", true, pastTheEnd, true, goodTerms},
        {"count past the end of the term file", true, hugeCount, true, goodTerms},
        {"term file cut inside a term", true, good, true, Bytes(goodTerms.begin(), goodTerms.end() - 5)},
    };
    for (const auto& c : cases) {
        std::remove("PLANETS.NDX");
        std::remove("PLANETS.DAT");
        if (c.writeIndex)
            WriteFile("PLANETS.NDX", c.index);
        if (c.writeTerms)
            WriteFile("PLANETS.DAT", c.terms);
        CPlanetSeries series;
        CHeliocentricPosition p;
        series.GetHeliocentricPosition(10.0, p, 0);
        EXPECT_TRUE(IndexIsZero(series, 0)) << c.what;
        // Zero sums: only the frame correction, a fraction of a second of arc.
        EXPECT_EQ(p.R, 0.0) << c.what;
        EXPECT_NEAR(p.L, 0.0, ARCSEC_TO_RAD) << c.what;
        EXPECT_NEAR(p.B, 0.0, ARCSEC_TO_RAD) << c.what;
    }
}

TEST_F(PlanetFilesTest, BodiesOutsideTheTableHaveNoTerms)
{
    Bytes ndx;
    for (int b = 0; b < 9; ++b) {
        const Bytes rec = IndexRecord(0, kSmallCounts);
        ndx.insert(ndx.end(), rec.begin(), rec.end());
    }
    // A tenth record that a body 9 would read if it were not refused.
    const Bytes extra = IndexRecord(0, kSmallCounts);
    ndx.insert(ndx.end(), extra.begin(), extra.end());
    WriteFile("PLANETS.NDX", ndx);
    WriteFile("PLANETS.DAT", TermBytes(kSmallTerms));
    for (int body : {9, 10, -2, 1000, -1000}) {
        CPlanetSeries series;
        CHeliocentricPosition p;
        series.GetHeliocentricPosition(10.0, p, body);
        EXPECT_EQ(p.R, 0.0) << body;
    }
    // A valid body in the same files does read.
    CPlanetSeries series;
    CHeliocentricPosition p;
    series.GetHeliocentricPosition(10.0, p, 8);
    EXPECT_DOUBLE_EQ(p.R, kSmallR);
}

TEST_F(PlanetFilesTest, ReloadingAfterAFailureClearsTheOldTerms)
{
    WriteFile("PLANETS.NDX", IndexRecord(0, kSmallCounts));
    WriteFile("PLANETS.DAT", TermBytes(kSmallTerms));
    CPlanetSeries series;
    CHeliocentricPosition p;
    series.GetHeliocentricPosition(10.0, p, 0);
    EXPECT_DOUBLE_EQ(p.R, kSmallR);
    std::remove("PLANETS.DAT");
    series.GetHeliocentricPosition(10.0, p, 0);
    EXPECT_EQ(p.R, 0.0);
    EXPECT_TRUE(IndexIsZero(series, 0));
}

TEST(PlanetSeries, FastCosineMatchesTheLibrary)
{
    double worst = 0.0;
    for (double x = -1.2e5; x <= 1.2e5; x += 0.7303) {
        double s, c;
        SeriesSinCos(x, &s, &c);
        worst = std::fmax(worst, std::fmax(std::fabs(s - std::sin(x)), std::fabs(c - std::cos(x))));
    }
    EXPECT_LT(worst, 1e-15);
    // Either side of the table's steps and of zero.
    for (double x : {0.0, -0.0, 1e-300, TWO_PI / 512, -TWO_PI / 512, TWO_PI / 256, 99999.99, -99999.99}) {
        EXPECT_NEAR(SeriesCos(x), std::cos(x), 1e-15) << x;
    }
    EXPECT_TRUE(std::isnan(SeriesCos(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(SeriesCos(std::numeric_limits<double>::infinity())));
    EXPECT_EQ(SeriesCos(1e300), std::cos(1e300));
}

TEST_F(PlanetFilesTest, ThreeDaysAtOnceMatchSeparateCalls)
{
    // The resource Earth, and the same terms read from the files.
    ASSERT_TRUE(WriteEarthFiles());
    const double day = 1.0 / 36525.0;
    for (int body : {-1, 3}) {
        for (double T : {-2.0, 0.0, 0.2447}) {
            for (double step : {day, 10 * day}) {
                CPlanetSeries three;
                CHeliocentricPosition p[3];
                three.GetHeliocentricPositions3(T, step, p, body);
                for (int i = 0; i < 3; ++i) {
                    CPlanetSeries one;
                    CHeliocentricPosition q;
                    one.GetHeliocentricPosition(T + (i - 1) * step, q, body);
                    EXPECT_NEAR(p[i].L, q.L, 1e-13) << body << " " << T << " " << i;
                    EXPECT_NEAR(p[i].B, q.B, 1e-13) << body << " " << T << " " << i;
                    EXPECT_NEAR(p[i].R, q.R, 1e-13) << body << " " << T << " " << i;
                }
            }
        }
    }
}
