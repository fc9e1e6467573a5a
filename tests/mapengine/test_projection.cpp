#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mapengine/ProjectionLib.h"
#include "mapengine/projection/Chebyshev.h"
#include "mapengine/projection/ProjDefaults.h"
#include "mapengine/projection/ProjDriver.h"
#include "mapengine/projection/ProjFormat.h"
#include "platform/base/cnum.h"
#include "platform/base/paths.h"
#include "platform/ui/messagebox.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Runs the driver on an argument list as given on a command line.
class Args {
public:
    explicit Args(std::vector<std::string> words) : m_words(std::move(words))
    {
        m_words.insert(m_words.begin(), "test");
        for (std::string& w : m_words)
            m_argv.push_back(&w[0]);
    }
    int argc() const { return static_cast<int>(m_argv.size()); }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_argv;
};

int RunDriver(std::vector<std::string> words, const double* in, double* out, int count, int key = 77)
{
    Args args(std::move(words));
    return ProjDriverRun(args.argc(), args.argv(), in, out, count, TRUE, key);
}

// Keeps the driver open for one test and collects what the printing options
// write.
class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjDriverOpen();
        ProjDriverSetOutput([this](const std::string& text) { m_output += text; });
    }
    void TearDown() override
    {
        ProjDriverSetOutput(nullptr);
        ProjDriverClose();
    }

    testsupport::ScopedXdgDirs m_dirs;
    std::string m_output;
};

}  // namespace

// Forward and inverse against the numbers of PROJ's own "proj" command
// (default ellipsoid, "-f %.10f"; inverse "-I -f %.12f").
TEST_F(ProjectionTest, MercatorAndRobinsonAgreeWithTheProjCommand)
{
    struct Case {
        const char* proj;
        double lon, lat, x, y;
    } forward[] = {
        {"+proj=merc", 0, 0, 0.0, 0.0},
        {"+proj=merc", 180, 0, 20037508.3427892439, 0.0},
        {"+proj=merc", 10, 20, 1113194.9079327357, 2258423.6490248791},
        {"+proj=merc", -45, 60, -5009377.0856973110, 8362698.5483191879},
        {"+proj=merc", 120, -30, 13358338.8951928280, -3482189.0853040288},
        {"+proj=merc", 179, 85, 19926188.8519959711, 19929239.1131700724},
        {"+proj=robin", 0, 0, 0.0, 0.0},
        {"+proj=robin", 180, 0, 17005833.3305252306, 0.0},
        {"+proj=robin", 10, 20, 927951.6637835010, 2139038.3219860489},
        {"+proj=robin", -45, 60, -3395214.7010695376, 6336038.6819646088},
        {"+proj=robin", 120, -30, 10883733.0882657487, -3208557.6115038935},
        {"+proj=robin", 179, 85, 9676678.1819442101, 8419013.7063236181},
    };
    CProjectionLib lib;
    for (const Case& c : forward) {
        const double in[2] = {c.lon, c.lat};
        double out[2] = {0, 0};
        ASSERT_TRUE(lib.Run(c.proj, in, out, 1)) << c.proj;
        EXPECT_NEAR(out[0], c.x, 1e-3) << c.proj << " " << c.lon << " " << c.lat;
        EXPECT_NEAR(out[1], c.y, 1e-3) << c.proj << " " << c.lon << " " << c.lat;
    }
    struct Inverse {
        const char* proj;
        double x, y, lon, lat;
    } inverse[] = {
        {"-I +proj=merc", 1000000, 2000000, 8.983152841195, 17.790560386344},
        {"-I +proj=merc", -5000000, -3000000, -44.915764205976, -26.159363872625},
        {"-I +proj=merc", 15000000, 7000000, 134.747292617928, 53.276311904261},
        {"-I +proj=robin", 1000000, 2000000, 10.752765397633, 18.700017956397},
        {"-I +proj=robin", -5000000, -3000000, -54.808086898909, -28.050191901081},
    };
    for (const Inverse& c : inverse) {
        const double in[2] = {c.x, c.y};
        double out[2] = {0, 0};
        ASSERT_TRUE(lib.Run(c.proj, in, out, 1)) << c.proj;
        EXPECT_NEAR(out[0], c.lon, 1e-9) << c.proj << " " << c.x << " " << c.y;
        EXPECT_NEAR(out[1], c.lat, 1e-9) << c.proj << " " << c.x << " " << c.y;
    }
    // Off the Robinson outline there is no answer: the error value comes back.
    const double off[2] = {15000000, 7000000};
    double out[2] = {0, 0};
    ASSERT_TRUE(lib.Run("-I +proj=robin", off, out, 1));
    EXPECT_EQ(out[0], HUGE_VAL);
    EXPECT_EQ(out[1], HUGE_VAL);
}

TEST_F(ProjectionTest, GallMapsTheEquatorAndComesBack)
{
    CProjectionLib lib;
    lib.SetKey(5000);
    const double in[4] = {0, 0, 180, 0};
    double out[4] = {-1, -1, -1, -1};
    ASSERT_TRUE(lib.Run("+proj=gall +lon_0=0", in, out, 2));
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_GT(out[2], 0.0);
    EXPECT_NEAR(out[3], 0.0, 1e-6);
    double back[4] = {-1, -1, -1, -1};
    ASSERT_TRUE(lib.Run("-I +proj=gall +lon_0=0", out, back, 2));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(back[i], in[i], 1e-9) << i;
}

TEST_F(ProjectionTest, SameStringAndKeySetUpOnceInEitherDirection)
{
    CProjectionLib lib;
    lib.SetKey(5000);
    const double in[2] = {10, 20};
    double out[2];
    const long before = ProjDriverSetupCount();
    ASSERT_TRUE(lib.Run("+proj=gall +lon_0=0", in, out, 1));
    ASSERT_TRUE(lib.Run("+proj=gall +lon_0=0", in, out, 1));
    EXPECT_EQ(ProjDriverSetupCount(), before + 1);

    // The inverse string turns the projection set up round, back and forth.
    double back[2];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(lib.Run("-I +proj=gall +lon_0=0", out, back, 1));
        EXPECT_NEAR(back[0], 10, 1e-9);
        EXPECT_NEAR(back[1], 20, 1e-9);
        double again[2];
        ASSERT_TRUE(lib.Run("+proj=gall +lon_0=0", back, again, 1));
        EXPECT_NEAR(again[0], out[0], 1e-6);
        EXPECT_NEAR(again[1], out[1], 1e-6);
    }
    EXPECT_EQ(ProjDriverSetupCount(), before + 1);

    // Another key, or another projection, sets up again even with the same string.
    lib.SetKey(5001);
    ASSERT_TRUE(lib.Run("-I +proj=gall +lon_0=0", out, back, 1));
    EXPECT_EQ(ProjDriverSetupCount(), before + 2);
    ASSERT_TRUE(lib.Run("+proj=gall +lon_0=10", in, out, 1));
    EXPECT_EQ(ProjDriverSetupCount(), before + 3);
    // As does another wrapper's run between.
    {
        CProjectionLib other;
        other.SetKey(5001);
        ASSERT_TRUE(other.Run("+proj=gall +lon_0=10", in, back, 1));
    }
    ASSERT_TRUE(lib.Run("-I +proj=gall +lon_0=10", out, back, 1));
    EXPECT_EQ(ProjDriverSetupCount(), before + 5);
    EXPECT_NEAR(back[0], 10, 1e-9);
    EXPECT_NEAR(back[1], 20, 1e-9);
}

// A projection without an inverse refuses the inverse string, and its
// forward runs go on with the projection set up once.
TEST_F(ProjectionTest, AProjectionWithoutAnInverseRefusesItAndKeepsRunningForward)
{
    CProjectionLib lib;
    lib.SetKey(5000);
    const double in[2] = {10, 20};
    double out[2];
    ASSERT_TRUE(lib.Run("+proj=boggs", in, out, 1)) << ProjDriverLastError();
    const double forward[2] = {out[0], out[1]};
    const long before = ProjDriverSetupCount();
    for (int i = 0; i < 3; ++i) {
        double back[2] = {-1, -1};
        EXPECT_FALSE(lib.Run("-I +proj=boggs", forward, back, 1));
        EXPECT_EQ(ProjDriverLastError(), "inverse projection not available");
        out[0] = out[1] = 0;
        ASSERT_TRUE(lib.Run("+proj=boggs", in, out, 1));
        EXPECT_EQ(out[0], forward[0]);
        EXPECT_EQ(out[1], forward[1]);
    }
    EXPECT_EQ(ProjDriverSetupCount(), before);
    // Its inverse string alone, set up afresh, fails too and leaves nothing.
    CProjectionLib fresh;
    fresh.SetKey(5002);
    double back[2];
    EXPECT_FALSE(fresh.Run("-I +proj=boggs", forward, back, 1));
    EXPECT_FALSE(ProjDriverHasProjection());
}

TEST_F(ProjectionTest, ParameterTableHoldsAHundred)
{
    std::vector<std::string> words = {"+proj=gall"};
    while (words.size() < 100)
        words.push_back("+lon_0=0");
    const double in[2] = {10, 20};
    double out[2];
    EXPECT_EQ(RunDriver(words, in, out, 1), 0) << ProjDriverLastError();
    words.push_back("+lon_0=0");
    EXPECT_EQ(RunDriver(words, in, out, 1), 1);
    EXPECT_EQ(ProjDriverLastError(), "overflowed + argument table");
    EXPECT_FALSE(ProjDriverHasProjection());
}

TEST_F(ProjectionTest, OptionTableErrorsGiveOne)
{
    struct Case {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"-m", "0", "+proj=merc"}, "invalid scale argument"},
        {{"-m", "1/0", "+proj=merc"}, "invalid scale argument"},
        {{"-m", "abc", "+proj=merc"}, "invalid scale argument"},
        {{"+proj=merc", "-m"}, "missing argument for -m"},
        {{"+proj=merc", "-f"}, "missing argument for -f"},
        {{"+proj=merc", "-T"}, "missing argument for -T"},
        {{"-W", "+proj=merc"}, "-W argument missing or non-digit"},
        {{"-wx", "+proj=merc"}, "-W argument missing or non-digit"},
        {{"-q", "+proj=merc"}, "invalid option: -q"},
        {{"-rsZ", "+proj=merc"}, "invalid option: -Z"},
        {{"-lx"}, "invalid list option: lx"},
        {{"-T", "10,20", "+proj=merc"}, "null or absent -T parameters"},
        {{"-T", "10,20,30,40,-2,1", "+proj=merc"}, "approx. work dimensions (1 15) too small"},
        {{"-T", "10,10,30,40", "+proj=merc"}, "approx. argument range error"},
        {{"-T", "10,20,30,40", "+proj=merc", "points.txt"}, "data files when generating Chebychev prohibited"},
        {{}, "projection initialization failure\ncause: no arguments in initialization list"},
        {{"+lat_0gall", "+lon_0=0"}, "projection initialization failure\ncause: projection not named"},
        {{"+ellps=WGS84"}, "projection initialization failure\ncause: projection not named"},
        {{"+lat_0=proj=merc"}, "projection initialization failure\ncause: projection not named"},
        {{"-I", "+proj=airy"}, "inverse projection not available"},
    };
    const double in[2] = {10, 20};
    for (const Case& c : cases) {
        double out[2] = {-7, -7};
        std::string line;
        for (const std::string& w : c.words)
            line += w + " ";
        EXPECT_EQ(RunDriver(c.words, in, out, 1), 1) << line;
        EXPECT_EQ(ProjDriverLastError(), c.error) << line;
        EXPECT_EQ(out[0], -7) << line;
        EXPECT_FALSE(ProjDriverHasProjection()) << line;
    }
    // The library's own set-up failures carry its cause.
    double out[2];
    EXPECT_EQ(RunDriver({"+proj=nosuchprojection"}, in, out, 1), 1);
    EXPECT_EQ(ProjDriverLastError().rfind("projection initialization failure\ncause: ", 0), 0u)
        << ProjDriverLastError();
    EXPECT_GT(ProjDriverLastError().size(), 42u);
}

// Parameters that name a file by its path (an init file, a grid) are
// refused before the library opens anything: a pipe planted there would
// block the program for ever, and a document's projection reads no file it
// names. Names without a path stay the library's own ("@null").
TEST_F(ProjectionTest, NoParameterMakesTheLibraryOpenAPath)
{
    const std::string planted = m_dirs.Root() + "/planted";
    std::FILE* f = std::fopen(planted.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("<x> +proj=merc\nnot a grid\n", f);
    std::fclose(f);
    const std::vector<std::string> cases[] = {
        {"+init=" + planted + ":x"},
        {"+proj=merc", "+nadgrids=" + planted},
        {"+proj=merc", "+nadgrids=@" + planted},
        {"+proj=hgridshift", "+grids=" + planted},
        {"+proj=vgridshift", "+grids=./planted"},
        {"+proj=merc", "+geoidgrids=../planted"},
        {"+proj=merc", "+init=~/planted:x"},
    };
    const double in[2] = {10, 20};
    for (const auto& words : cases) {
        double out[2] = {-7, -7};
        EXPECT_EQ(RunDriver(words, in, out, 1), 1) << words.back();
        EXPECT_EQ(ProjDriverLastError(), "projection initialization failure\ncause: a parameter names a file by its path")
            << words.back();
        EXPECT_EQ(out[0], -7);
    }
    double out[2];
    EXPECT_EQ(RunDriver({"+proj=merc", "+nadgrids=@null", "+lon_0=0"}, in, out, 1), 0) << ProjDriverLastError();
}

// A grid the library looks for by its name alone (NAD27's "conus") is not
// looked for in the working folder, where a pipe of that name blocked the
// set-up for ever. The set-up runs in a child, so that a block shows as a
// child that has not ended after many seconds rather than as a hang.
TEST_F(ProjectionTest, AGridNamedAloneIsNotReadFromTheWorkingFolder)
{
    ASSERT_EQ(::mkfifo((m_dirs.Root() + "/conus").c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const double in[2] = {10, 20};
        double out[2];
        const bool ok = ::chdir(m_dirs.Root().c_str()) == 0 && RunDriver({"+proj=merc", "+datum=NAD27"}, in, out, 1) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 600 && ended == 0; ++waited) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0)
            ::usleep(50000);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    EXPECT_EQ(ended, child) << "the set-up blocked";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ProjectionTest, NoRunGoesThroughAMissingProjection)
{
    CProjectionLib lib;
    lib.SetKey(5000);
    const double in[2] = {10, 20};
    double out[2];
    // A rejected string confirmed again.
    EXPECT_FALSE(lib.Run("+proj=nosuchprojection", in, out, 1));
    EXPECT_FALSE(lib.Run("+proj=nosuchprojection", in, out, 1));
    // A good string, then a failing one, then the failing one again: never
    // the good one's projection.
    ASSERT_TRUE(lib.Run("+proj=merc", in, out, 1));
    EXPECT_FALSE(lib.Run("-I +proj=airy", in, out, 1));
    EXPECT_FALSE(lib.Run("-I +proj=airy", in, out, 1));

    // After a listing the driver holds nothing either.
    EXPECT_EQ(RunDriver({"+proj=merc"}, in, out, 1, 9), 0);
    EXPECT_EQ(RunDriver({"-l"}, in, out, 1, 9), 1);
    Args none({"-l"});
    EXPECT_EQ(ProjDriverRun(none.argc(), none.argv(), in, out, 1, FALSE, 9), 1);
    // So does a run with no arguments.
    EXPECT_EQ(RunDriver({"+proj=merc"}, in, out, 1, 9), 0);
    Args empty({});
    EXPECT_EQ(ProjDriverRun(empty.argc(), empty.argv(), in, out, 1, TRUE, 9), 1);
    EXPECT_EQ(ProjDriverRun(empty.argc(), empty.argv(), in, out, 1, FALSE, 9), 1);
}

TEST_F(ProjectionTest, ParsingAgainClearsEveryOption)
{
    const double in[2] = {20, 10};  // latitude first under -r
    double swapped[2], plain[2];
    EXPECT_EQ(RunDriver({"-r", "-s", "-m", "1/1000", "+proj=merc"}, in, swapped, 1), 0);
    // merc of (10, 20) in kilometres, swapped on output.
    EXPECT_NEAR(swapped[0], 2258.423649, 1e-6);
    EXPECT_NEAR(swapped[1], 1113.194908, 1e-6);

    // Without a new parse the options stay in force.
    Args same({"+proj=merc"});
    double again[2];
    EXPECT_EQ(ProjDriverRun(same.argc(), same.argv(), in, again, 1, FALSE, 77), 0);
    EXPECT_EQ(again[0], swapped[0]);
    EXPECT_EQ(again[1], swapped[1]);

    // A new parse starts from none of them.
    EXPECT_EQ(RunDriver({"+proj=merc"}, in, plain, 1), 0);
    EXPECT_NEAR(plain[0], 2226389.8158654715, 1e-3);  // (20, 10) as longitude, latitude
    EXPECT_NEAR(plain[1], 1111475.1028159368, 1e-3);
}

TEST_F(ProjectionTest, ScaleOptionFollowsTheDirection)
{
    const double in[2] = {10, 20};
    double km[2], back[2];
    EXPECT_EQ(RunDriver({"-m", "1/1000", "+proj=merc"}, in, km, 1), 0);
    EXPECT_NEAR(km[0], 1113.194908, 1e-6);
    EXPECT_NEAR(km[1], 2258.423649, 1e-6);
    // With -I the inverted scale applies to the input.
    EXPECT_EQ(RunDriver({"-I", "-m", "1:1000", "+proj=merc"}, km, back, 1), 0);
    EXPECT_NEAR(back[0], 10, 1e-9);
    EXPECT_NEAR(back[1], 20, 1e-9);
    EXPECT_EQ(RunDriver({"-m", "2", "+proj=merc"}, in, km, 1), 0);
    EXPECT_NEAR(km[0], 2 * 1113194.9079327357, 1e-3);
}

TEST_F(ProjectionTest, ErrorValuesStayErrorValues)
{
    // (180, 0) is on the far side of the orthographic globe; NaN is no point.
    const double in[10] = {10, HUGE_VAL, HUGE_VAL, 5, 180, 0, 1, 1, NAN, 1};
    double out[10];
    EXPECT_EQ(RunDriver({"-m", "-1", "+proj=ortho"}, in, out, 5), 0);
    for (int i : {0, 1, 2, 3, 4, 5, 8, 9})
        EXPECT_EQ(out[i], HUGE_VAL) << i;  // no sign, scale or integer applied
    EXPECT_TRUE(std::isfinite(out[6]));
    EXPECT_EQ(RunDriver({"-I", "-m", "1/1000", "+proj=merc"}, in, out, 4), 0);
    EXPECT_EQ(out[0], HUGE_VAL);
    EXPECT_EQ(out[1], HUGE_VAL);
    EXPECT_EQ(out[2], HUGE_VAL);
    EXPECT_EQ(out[3], HUGE_VAL);
}

TEST_F(ProjectionTest, WrapperTakesOnlyPlusParametersFromOutside)
{
    CProjectionLib lib;
    lib.SetKey(5000);
    const double in[2] = {10, 20};
    double out[2];
    const char* refused[] = {
        "+proj=merc -S",  "-V +proj=merc", "-l",      "-r +proj=merc", "+proj=merc junk",
        "-I -I +proj=merc", "+proj=merc -I", "-Is +proj=merc", "-T 0,1,0,1 +proj=merc",
    };
    ProjDriverSetOutput(nullptr);
    for (const char* s : refused) {
        EXPECT_FALSE(lib.Run(s, in, out, 1)) << s;
        EXPECT_FALSE(lib.Run(s, in, out, 1)) << s;  // and again, without a new string
    }
    EXPECT_TRUE(lib.Run("  -I   +proj=merc  ", in, out, 1));
    EXPECT_TRUE(lib.Run("+proj=merc", in, out, 1));

    // The driver itself refuses the printing options while nothing takes
    // their text.
    for (const char* opt : {"-S", "-V", "-l", "-le"}) {
        EXPECT_EQ(RunDriver({opt, "+proj=merc"}, in, out, 1), 1) << opt;
        EXPECT_EQ(ProjDriverLastError(),
                  std::string("option ") + opt[0] + opt[1] + " writes text and no output was given");
    }
    EXPECT_EQ(RunDriver({"-T", "0,1,0,1", "+proj=merc"}, in, out, 1), 1);
}

TEST_F(ProjectionTest, LongStringsFailInsteadOfBeingCut)
{
    CProjectionLib lib;
    const double in[2] = {10, 20};
    double out[2];
    std::string s = "+proj=merc +lon_0=0.";
    s.append(255 - s.size(), '0');
    ASSERT_EQ(s.size(), 255u);
    EXPECT_TRUE(lib.Run(s.c_str(), in, out, 1));
    s += "0";
    EXPECT_FALSE(lib.Run(s.c_str(), in, out, 1));
    EXPECT_FALSE(lib.Run(s.c_str(), in, out, 1));
    EXPECT_FALSE(lib.Run(nullptr, in, out, 1));
}

TEST_F(ProjectionTest, UseCountAndAFailedBox)
{
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    const int base = ProjDriverUseCount();
    const double in[2] = {10, 20};
    double out[2];
    {
        CProjectionLib a;
        EXPECT_EQ(ProjDriverUseCount(), base + 1);
        CGeoRect world(-180, 90, 180, -90);
        double origin[2], size[2];
        ASSERT_TRUE(a.ProjectBox("+proj=gall +lon_0=0", &world, origin, size));
        EXPECT_LT(origin[0], 0);
        EXPECT_GT(origin[1], 0);
        EXPECT_NEAR(size[0], -2 * origin[0], 1e-6);
        EXPECT_NEAR(size[1], 2 * origin[1], 1e-6);
        EXPECT_TRUE(sink->boxes.empty());

        // The far side of the globe has no orthographic point: the box fails.
        EXPECT_FALSE(a.ProjectBox("+proj=ortho", &world, origin, size));
        EXPECT_EQ(ProjDriverUseCount(), base);
        ASSERT_EQ(sink->boxes.size(), 1u);
        EXPECT_EQ(sink->boxes[0].text, "A projection error has occurred.");
        EXPECT_EQ(sink->boxes[0].type, UINT(MB_OK));
    }
    EXPECT_EQ(ProjDriverUseCount(), base > 0 ? base - 1 : 0);
    ProjDriverOpen();  // the one the failed box closed for the fixture
    EXPECT_EQ(ProjDriverUseCount(), base);

    // With the fixture's hold gone too, a single engine's later runs fail.
    ProjDriverClose();
    ASSERT_EQ(ProjDriverUseCount(), 0);
    {
        CProjectionLib single;
        CGeoRect box(-10, 10, 10, -10);
        double origin[2], size[2];
        EXPECT_FALSE(single.ProjectBox("+proj=nosuchprojection", &box, origin, size));
        EXPECT_EQ(ProjDriverUseCount(), 0);
        EXPECT_FALSE(single.Run("+proj=gall +lon_0=0", in, out, 1));
        Args args({"+proj=gall"});
        EXPECT_EQ(ProjDriverRun(args.argc(), args.argv(), in, out, 1, TRUE, 1), -1);
        CProjectionLib fresh;
        EXPECT_TRUE(single.Run("+proj=gall +lon_0=0", in, out, 1));
    }
    EXPECT_EQ(ProjDriverUseCount(), 0);
    ProjDriverOpen();  // for the fixture's close
}

TEST_F(ProjectionTest, PrintingOptionsWriteToTheOutput)
{
    const double in[2] = {40, 45};
    double out[2];
    EXPECT_EQ(RunDriver({"-S", "+proj=merc"}, in, out, 1), 0);
    EXPECT_EQ(m_output, "\t<1.41184 1.41184 1.99331 1.20944e-06 1.41184 1.41184>\n");
    EXPECT_NEAR(out[0], 4452779.63, 0.01);

    m_output.clear();
    EXPECT_EQ(RunDriver({"-V", "+proj=merc"}, in, out, 1), 0);
    EXPECT_NE(m_output.find("#Mercator\n"), std::string::npos) << m_output;
    EXPECT_NE(m_output.find("# +proj=merc\n"), std::string::npos) << m_output;
    EXPECT_NE(m_output.find("#Final Earth figure: ellipsoid\n#  Major axis (a): 6378137.000\n"),
              std::string::npos)
        << m_output;
    EXPECT_NE(m_output.find("Longitude: 40dE [ 40 ]\nLatitude:  45dN [ 45 ]\n"
                            "Easting (x):   4452779.63\nNorthing (y):  5591295.92\n"
                            "Meridian scale (h) : 1.41184476  ( 41.18 % error )\n"),
              std::string::npos)
        << m_output;
    EXPECT_NEAR(out[0], 4452779.63, 0.01);  // the arrays are filled all the same
    m_output.clear();
    EXPECT_EQ(RunDriver({"-VW2", "+proj=merc"}, in, out, 1), 0);
    EXPECT_NE(m_output.find("Longitude: 40d00'00.00\"E [ 40 ]\n"), std::string::npos) << m_output;

    struct List {
        const char* option;
        const char* contains;
    } lists[] = {
        {"-l", "merc : Mercator\n"},
        {"-lp", "robin : Robinson\n"},
        {"-lP", "     airy : Airy\n"},
        {"-l=airy", "     airy : Airy\n\tMisc Sph, no inv\n"},
        {"-le", "    WGS84 "},
        {"-lu", "          km 1000"},
    };
    for (const List& l : lists) {
        m_output.clear();
        EXPECT_EQ(RunDriver({l.option}, in, out, 1), 1) << l.option;
        EXPECT_NE(m_output.find(l.contains), std::string::npos) << l.option << "\n" << m_output;
    }
}

TEST(ProjectionFormat, DegreeTexts)
{
    struct Case {
        double degrees;
        int decimals;  // -1: the default
        bool constant;
        char pos, neg;
        const char* text;
    } cases[] = {
        {40, -1, false, 'E', 'W', "40dE"},
        {-40.5, -1, false, 'E', 'W', "40d30'W"},
        {45.50430555555556, -1, false, 'N', 'S', "45d30'15.5\"N"},
        {-0.25, -1, false, '\0', '\0', "-0d15'"},
        {10.999999999, -1, false, 'E', 'W', "11dE"},  // rounding carries
        {40, -1, true, 'E', 'W', "40d00'00.000\"E"},
        {40.5, 0, true, 'N', 'S', "40d30'00\"N"},
        {1.0 / 3, 5, false, 'E', 'W', "0d20'E"},
        {1.0 / 7, 5, false, 'E', 'W', "0d8'34.28571\"E"},
        {12.345678, 9, false, 'E', 'W', "12d20'44.441\"E"},  // out of range: unchanged
        {HUGE_VAL, -1, false, 'E', 'W', "*"},
        {NAN, -1, false, 'E', 'W', "*"},
    };
    for (const Case& c : cases) {
        ProjResetDegreePrecision();
        if (c.decimals >= 0)
            ProjSetDegreePrecision(c.decimals, c.constant);
        else if (c.constant)
            ProjSetDegreePrecision(3, true);
        EXPECT_EQ(ProjDegreeText(c.degrees * kDegToRad, c.pos, c.neg), c.text) << c.degrees;
    }
    ProjResetDegreePrecision();

    EXPECT_EQ(ProjParameterListing("Name\n\tsecond", {"proj=merc", "ellps=WGS84"}),
              "#Name\n#\tsecond\n# +proj=merc +ellps=WGS84\n");
    std::vector<std::string> many(20, "lon_0=10");
    const std::string listing = ProjParameterListing(nullptr, many);
    size_t start = 0, lines = 0;
    while (start < listing.size()) {
        const size_t end = listing.find('\n', start);
        EXPECT_LE(end - start, 78u);
        EXPECT_EQ(listing[start], '#');
        start = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, 3u);
}

TEST(ProjectionDefaults, SectionsAddWhatIsNotGiven)
{
    const std::string file =
        "# defaults\n"
        "<general> # every projection\n"
        "ellps=WGS84 +units=m\n"
        "<lcc>\n"
        "lat_1=33 lat_2=45 units=km\n"
        "<merc> lat_ts=10\n"
        "<lcc> lat_1=99\n";
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> result;
    } cases[] = {
        {{"proj=lcc"}, {"proj=lcc", "ellps=WGS84", "units=m", "lat_1=33", "lat_2=45"}},
        {{"proj=lcc", "lat_1=20"}, {"proj=lcc", "lat_1=20", "ellps=WGS84", "units=m", "lat_2=45"}},
        {{"proj=merc", "a=6370000"}, {"proj=merc", "a=6370000", "units=m", "lat_ts=10"}},
        {{"proj=merc", "datum=NAD27"}, {"proj=merc", "datum=NAD27", "units=m", "lat_ts=10"}},
        {{"proj=merc", "ellps=clrk66"}, {"proj=merc", "ellps=clrk66", "units=m", "lat_ts=10"}},
        {{"proj=robin"}, {"proj=robin", "ellps=WGS84", "units=m"}},
        {{"proj=lcc", "no_defs"}, {"proj=lcc", "no_defs"}},
        {{"lat_0=1"}, {"lat_0=1", "ellps=WGS84", "units=m"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> params = c.given;
        ProjApplyDefaults(file, params);
        EXPECT_EQ(params, c.result) << c.given[0];
    }
    // Files that are not defaults files add nothing and never fail.
    for (const std::string& bad : {std::string(), std::string("<general"), std::string("<>\n<general>"),
                                  std::string("\0\0\xff<general>\n=x", 14), std::string("#<general> ellps=x")}) {
        std::vector<std::string> params = {"proj=merc"};
        ProjApplyDefaults(bad, params);
        for (const std::string& p : params)
            EXPECT_FALSE(p.empty());
        EXPECT_LE(params.size(), 2u);
    }
}

TEST_F(ProjectionTest, DefaultsFileShapesTheSetUp)
{
    const double in[2] = {10, 20};
    double out[2];
    EXPECT_EQ(ProjDefaultsPath(), "");
    const std::string path = plat::UserDataDir() + "/proj_def.dat";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("<general>\nellps=clrk66\n<robin>\nlon_0=90\n", f);
    std::fclose(f);
    EXPECT_EQ(ProjDefaultsPath(), path);

    // proj +proj=merc +ellps=clrk66 gives 1113207.020518 2258286.102081.
    EXPECT_EQ(RunDriver({"+proj=merc"}, in, out, 1), 0);
    EXPECT_NEAR(out[0], 1113207.020518, 1e-5);
    EXPECT_NEAR(out[1], 2258286.102081, 1e-5);
    EXPECT_EQ(RunDriver({"+proj=merc", "+ellps=WGS84"}, in, out, 1), 0);
    EXPECT_NEAR(out[0], 1113194.9079327357, 1e-5);
    EXPECT_EQ(RunDriver({"+proj=merc", "+no_defs", "+ellps=WGS84"}, in, out, 1), 0);
    EXPECT_NEAR(out[0], 1113194.9079327357, 1e-5);
    // A file far too large to be a defaults file is left alone.
    f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("<general>\nellps=clrk66\n", f);
    for (int i = 0; i < 120000; ++i)
        std::fputs("# padding\n", f);
    std::fclose(f);
    EXPECT_EQ(RunDriver({"+proj=merc"}, in, out, 1), 0);
    EXPECT_NEAR(out[0], 1113194.9079327357, 1e-5);
    f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("<general>\nellps=clrk66\n<robin>\nlon_0=90\n", f);
    std::fclose(f);
    const double onCentre[2] = {90, 0};
    EXPECT_EQ(RunDriver({"+proj=robin"}, onCentre, out, 1), 0);
    EXPECT_NEAR(out[0], 0, 1e-6);
}

// Each parameter a defaults file adds is looked for among those before it,
// so a file of thousands took every set-up of the map's projection a
// minute or more; a file adds only while the parameters fit the table.
TEST_F(ProjectionTest, ADefaultsFileAddsNoMoreThanTheParameterTableHolds)
{
    const std::string path = plat::UserDataDir() + "/proj_def.dat";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("<general>\nellps=clrk66\n", f);
    for (int i = 0; i < 30000; ++i)
        std::fprintf(f, "x%d=1 ", i);
    std::fclose(f);

    std::vector<std::string> params = {"proj=merc"};
    ProjApplyFileDefaults(params);
    ASSERT_EQ(params.size(), kProjMaxParams);
    EXPECT_EQ(params[1], "ellps=clrk66");
    EXPECT_EQ(params.back(), "x97=1");

    const double in[2] = {10, 20};
    double out[2];
    EXPECT_EQ(RunDriver({"+proj=merc"}, in, out, 1), 0) << ProjDriverLastError();
    EXPECT_NEAR(out[0], 1113207.020518, 1e-5);
}

TEST(ProjectionChebyshev, FitsReproduceTheFunction)
{
    auto f = [](ProjUV p) { return ProjUV{p.u * p.u * p.v + 3, std::sin(p.u) * std::cos(p.v)}; };
    ChebSeries s;
    ASSERT_TRUE(ChebFit(f, {-1, 0}, {2, 1.5}, 14, 14, &s));
    for (const ProjUV p : {ProjUV{0, 0}, ProjUV{1.7, 0.3}, ProjUV{-0.9, 1.4}}) {
        const ProjUV got = ChebEval(s, p);
        EXPECT_NEAR(got.u, f(p).u, 1e-10);
        EXPECT_NEAR(got.v, f(p).v, 1e-10);
    }
    const ProjUV residual = ChebResidual(f, s);
    EXPECT_LT(residual.u, 1e-10);
    EXPECT_LT(residual.v, 1e-10);
    // A polynomial needs only its own terms.
    const std::string text = ChebText(s, 1e-9);
    EXPECT_EQ(text.substr(0, 8), "u: 14 14");

    struct Bad {
        ProjUV low, high;
        int nu, nv;
    } bad[] = {
        {{0, 0}, {0, 1}, 5, 5}, {{0, 1}, {1, 1}, 5, 5}, {{0, 0}, {1, 1}, 1, 5},
        {{0, 0}, {1, 1}, 5, 65}, {{NAN, 0}, {1, 1}, 5, 5}, {{0, 0}, {HUGE_VAL, 1}, 5, 5},
    };
    for (const Bad& b : bad)
        EXPECT_FALSE(ChebFit(f, b.low, b.high, b.nu, b.nv, &s));
    auto failing = [](ProjUV p) { return p.u > 0.5 ? ProjUV{HUGE_VAL, HUGE_VAL} : p; };
    EXPECT_FALSE(ChebFit(failing, {0, 0}, {1, 1}, 5, 5, &s));
}

TEST_F(ProjectionTest, ChebyshevOptionFitsTheProjection)
{
    const double in[2] = {10, 20};
    double out[2];
    EXPECT_EQ(RunDriver({"-T", "0,10,40,50,-3,10,10", "+proj=merc"}, in, out, 1), 0)
        << ProjDriverLastError();
    EXPECT_EQ(m_output.rfind("#proj_Chebyshev\n# +proj=merc\nF,0,10,40,50\n", 0), 0u) << m_output;
    EXPECT_NE(m_output.find("\nu: 10 10\n"), std::string::npos);
    // The series matches the projection to well under a metre.
    const std::string::size_type at = m_output.find("residual ");
    ASSERT_NE(at, std::string::npos);
    double ru = 0, rv = 0;
    ASSERT_EQ(plat::ScanC(m_output.c_str() + at, "residual %lf %lf", &ru, &rv), 2);
    EXPECT_LT(ru, 0.01);
    EXPECT_LT(rv, 0.01);
    EXPECT_NEAR(out[0], 1113194.9079327357, 1e-3);

    // ProjDriverPoint works in radians with the scale option.
    EXPECT_EQ(RunDriver({"-m", "1/1000", "+proj=merc"}, in, out, 1), 0);
    const ProjUV p = ProjDriverPoint({10 * kDegToRad, 20 * kDegToRad});
    EXPECT_NEAR(p.u, 1113.194908, 1e-6);
    EXPECT_NEAR(p.v, 2258.423649, 1e-6);

    m_output.clear();
    for (const char* arg : {"0,1,0,1,-3,5,5,P", "0,1,0,1,P", "0,1,0,1,,,,P"}) {
        EXPECT_EQ(RunDriver({"-T", arg, "+proj=merc"}, in, out, 1), 1) << arg;
        EXPECT_EQ(ProjDriverLastError(), "power series approximation not available") << arg;
    }
    EXPECT_EQ(RunDriver({"-T", "0,1,0,1,,4", "+proj=merc"}, in, out, 1), 0) << ProjDriverLastError();
    EXPECT_NE(m_output.find("\nu: 4 15\n"), std::string::npos);
    m_output.clear();
    EXPECT_EQ(RunDriver({"-T", "0,10,80,100", "+proj=merc"}, in, out, 1), 1);  // beyond the pole
    EXPECT_EQ(m_output, "");
}

// Forward values on the unit sphere against the textbook formulas, and each
// point's way back; a point a projection cannot reach is the error value,
// never NaN, and the inverse of a point off the map is refused the same way.
TEST_F(ProjectionTest, TextbookValuesOnTheUnitSphere)
{
    const double pi = 3.14159265358979323846;
    const double r2 = std::sqrt(2.0);
    struct Case {
        const char* parameters;
        double lon, lat;
        double x, y;  // HUGE_VAL: refused
    };
    const Case cases[] = {
        {"+proj=eqc +R=1", 0, 0, 0, 0},
        {"+proj=eqc +R=1", 180, 90, pi, pi / 2},
        {"+proj=eqc +R=1", -180, -45, -pi, -pi / 4},
        {"+proj=eqc +R=1 +lon_0=90", -90, 0, -pi, 0},
        {"+proj=merc +R=1", 90, 0, pi / 2, 0},
        {"+proj=merc +R=1", -180, 60, -pi, std::log(std::tan(pi / 4 + pi / 6))},
        {"+proj=merc +R=1", 0, -85, 0, -std::log(std::tan(pi / 4 + 85 * kDegToRad / 2))},
        {"+proj=merc +R=1", 0, 90, HUGE_VAL, HUGE_VAL},
        {"+proj=merc +R=1", 120, -90, HUGE_VAL, HUGE_VAL},
        {"+proj=moll +R=1", 90, 0, r2, 0},
        {"+proj=moll +R=1", 171, 0, 2 * r2 * 0.95, 0},
        {"+proj=moll +R=1", 0, 90, 0, r2},
        {"+proj=moll +R=1", 0, -90, 0, -r2},
        {"+proj=ortho +R=1", 0, 0, 0, 0},
        {"+proj=ortho +R=1", 30, 0, 0.5, 0},
        {"+proj=ortho +R=1", 45, 60, 0.5 * std::sin(pi / 4), std::sin(pi / 3)},
        {"+proj=ortho +R=1", 0, 90, 0, 1},
        {"+proj=ortho +R=1", 120, 0, HUGE_VAL, HUGE_VAL},
        {"+proj=ortho +R=1", 180, -30, HUGE_VAL, HUGE_VAL},
    };
    CProjectionLib lib;
    lib.SetKey(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::FormatC("%s at (%g, %g)", c.parameters, c.lon, c.lat));
        const double in[2] = {c.lon, c.lat};
        double out[2] = {0, 0};
        ASSERT_TRUE(lib.Run(c.parameters, in, out, 1));
        if (c.x == HUGE_VAL) {
            EXPECT_EQ(out[0], HUGE_VAL);
            EXPECT_EQ(out[1], HUGE_VAL);
            continue;
        }
        // Mollweide solves for its auxiliary angle by iteration.
        EXPECT_NEAR(out[0], c.x, 1e-10);
        EXPECT_NEAR(out[1], c.y, 1e-10);
        double back[2] = {0, 0};
        ASSERT_TRUE(lib.Run((std::string("-I ") + c.parameters).c_str(), out, back, 1));
        EXPECT_NEAR(back[1], c.lat, 1e-9);
        if (std::fabs(c.lat) < 90) {  // any longitude is the pole
            EXPECT_NEAR(std::remainder(back[0] - c.lon, 360.0), 0.0, 1e-9);
        }
    }
    // Off the map: outside Mollweide's ellipse, beyond the orthographic disc.
    const double off[4] = {3 * r2, 0, 0.9, 0.9};
    double back[4] = {0, 0, 0, 0};
    ASSERT_TRUE(lib.Run("-I +proj=moll +R=1", off, back, 1));
    EXPECT_EQ(back[0], HUGE_VAL);
    EXPECT_EQ(back[1], HUGE_VAL);
    ASSERT_TRUE(lib.Run("-I +proj=ortho +R=1", off + 2, back + 2, 1));
    EXPECT_EQ(back[2], HUGE_VAL);
    EXPECT_EQ(back[3], HUGE_VAL);
}

// Every point of a grid over the whole globe, poles and both sides of the
// antimeridian included, goes forward and back through the projections the
// engine is offered most; each comes back where it started or is refused
// as the error value, never NaN.
TEST_F(ProjectionTest, GridRoundTripsComeBackOrAreRefused)
{
    const char* const projections[] = {"+proj=gall +lon_0=0", "+proj=eqc +lon_0=0", "+proj=merc +lon_0=0",
                                       "+proj=moll +lon_0=0", "+proj=ortho +lon_0=0", "+proj=robin +lon_0=0",
                                       "+proj=aeqd +lon_0=0 +lat_0=90", "+proj=sinu +lon_0=0",
                                       "+proj=eqdc +lon_0=0 +lat_1=20n +lat_2=60n", "+proj=wintri +lon_0=0"};
    const double lons[] = {-180, -179.999, -135, -90, -0.5, 0, 0.5, 45, 90, 179.999};
    const double lats[] = {-90, -89.999, -60, -30, 0, 30, 60, 89.999, 90};
    std::vector<double> grid;
    for (double lon : lons)
        for (double lat : lats) {
            grid.push_back(lon);
            grid.push_back(lat);
        }
    const int n = static_cast<int>(grid.size() / 2);
    CProjectionLib lib;
    lib.SetKey(5000);
    for (const char* p : projections) {
        SCOPED_TRACE(p);
        std::vector<double> out(grid.size()), back(grid.size());
        ASSERT_TRUE(lib.Run(p, grid.data(), out.data(), n));
        ASSERT_TRUE(lib.Run((std::string("-I ") + p).c_str(), out.data(), back.data(), n));
        int refused = 0;
        for (int i = 0; i < n; ++i) {
            const double lon = grid[2 * i], lat = grid[2 * i + 1];
            SCOPED_TRACE(plat::FormatC("(%g, %g)", lon, lat));
            ASSERT_FALSE(std::isnan(out[2 * i]) || std::isnan(out[2 * i + 1]));
            ASSERT_FALSE(std::isnan(back[2 * i]) || std::isnan(back[2 * i + 1]));
            if (out[2 * i] == HUGE_VAL) {
                EXPECT_EQ(out[2 * i + 1], HUGE_VAL);
                EXPECT_EQ(back[2 * i], HUGE_VAL);
                ++refused;
                continue;
            }
            // A point on the outline itself may round to just outside it.
            if (back[2 * i] == HUGE_VAL && std::fabs(lon) == 180)
                continue;
            // Some inverses iterate or interpolate: ten metres will do.
            ASSERT_NE(back[2 * i], HUGE_VAL);
            EXPECT_NEAR(back[2 * i + 1], lat, 1e-4);
            if (std::fabs(lat) < 89.99) {
                EXPECT_NEAR(std::remainder(back[2 * i] - lon, 360.0), 0.0, 1e-4);
            }
        }
        // Only the ones that cannot show a whole globe refuse points of it.
        const bool partial = std::strstr(p, "merc") || std::strstr(p, "ortho");
        EXPECT_EQ(refused > 0, partial) << refused;
    }
}

// The whole world cannot be fitted into Mercator: its box fails, where it
// would otherwise become a strip a tenth as high as the map.
TEST_F(ProjectionTest, MercatorCannotFitAWorldThatReachesThePoles)
{
    auto sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scoped(sink);
    ProjDriverOpen();  // the hold the failed box closes
    CProjectionLib lib;
    lib.SetKey(5000);
    double origin[2] = {0, 0}, size[2] = {0, 0};
    const CGeoRect world(-180, 90, 180, -90);
    EXPECT_FALSE(lib.ProjectBox("+proj=merc +lon_0=0", &world, origin, size));
    EXPECT_EQ(sink->boxes.size(), 1u);
    EXPECT_EQ(CProjectionLib::ProblemWith("+proj=merc +lon_0=0", &world),
              "The projection cannot show the whole of the coordinate limits.");

    const CGeoRect band(-180, 80, 180, -80);
    ASSERT_TRUE(lib.ProjectBox("+proj=merc +lon_0=0", &band, origin, size));
    EXPECT_NEAR(size[0], 2 * 20037508.342789244, 1e-3);
    EXPECT_GT(size[1], size[0] / 2);
    EXPECT_LT(size[1], size[0]);
    EXPECT_EQ(CProjectionLib::ProblemWith("+proj=merc +lon_0=0", &band), "");
}
