// The build step that compiles the resources in, run on small manifests.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

// One file laid beside the manifest. The name is joined straight onto the temporary root, so it
// must be a bare file name. The bytes go in exactly as given, zeros included.
struct InputFile {
    const char* name;
    std::string bytes;
};

// The result of one run. An empty output means either that out.cpp was never made or that it was
// made empty; Read gives the same for both.
struct CompilerRun {
    int status = -1;
    std::string output;
};

void Write(const std::string& path, const std::string& bytes)
{
    // The stream closes on return, so the bytes are in the file before Compile starts the child
    // that reads them.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CompilerRun Compile(const std::string& manifest, const std::vector<InputFile>& files)
{
    testsupport::ScopedXdgDirs dirs;
    const std::string root = dirs.Root();
    Write(root + "/manifest.txt", manifest);
    for (const InputFile& f : files)
        Write(root + "/" + f.name, f.bytes);
    // In order: the program, the manifest, the folder that holds the files it names, and the
    // source file to generate.
    testsupport::ChildProcess child({CV_RESEMBED, root + "/manifest.txt", root, root + "/out.cpp"});
    CompilerRun run;
    // The wait must come before the read: until the child has ended, out.cpp may be missing or
    // half written.
    run.status = child.Wait();
    run.output = Read(root + "/out.cpp");
    return run;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(ResourceCompiler, LaysOutTheBlockLargestFirstInWholeWindows)
{
    // 2 + 12 = 14 bytes, the length of a BMP file header. Of the 20 bytes in dial.bmp only the 6
    // of "pixels" are left, hence the size 6 in the expected row.
    const std::string bmpHeader = "BM" + std::string(12, '\x01');
    struct Case {
        const char* name;
        std::string manifest;
        std::vector<InputFile> files;
        std::vector<std::string> lines;  // each found in the output
        std::vector<std::string> absent;
    };
    // Worked through for the second case: large.bin takes bytes 0 to 19, the next multiple of 16
    // is 32, so small.bin starts there and ends at 37, and the block is filled up to 65536. The
    // file of 65537 bytes needs two such windows, 131072.
    const Case cases[] = {
        {"an empty manifest reserves no window",
         "// nothing compiled in\n\n",
         {},
         {"static const unsigned char kBytes[1] = {};", "g_chronovistaResourceBytesSize = 0;",
          "g_chronovistaResourceCount = 0;"},
         {"alignas("}},
        {"the larger file comes first and each starts on 16 bytes",
         "TZDB 1 small.bin\nTZDB 2 large.bin\n",
         {{"small.bin", std::string(5, 'a')}, {"large.bin", std::string(20, 'b')}},
         {"alignas(65536) static const unsigned char kBytes[65536] = {", "g_chronovistaResourceBytesSize = 65536;",
          "{\"TZDB\", 1, kBytes + 32, 5},", "{\"TZDB\", 2, kBytes + 0, 20},", "g_chronovistaResourceCount = 2;"},
         {}},
        {"a bitmap goes in without its file header",
         "BITMAP 171 dial.bmp\n",
         {{"dial.bmp", bmpHeader + "pixels"}},
         {"{\"BITMAP\", 171, kBytes + 0, 6},"},
         {}},
        {"a byte past a window takes the next one whole",
         "#100 209 big.jpg\n",
         {{"big.jpg", std::string(65537, 'c')}},
         {"kBytes[131072] = {", "g_chronovistaResourceBytesSize = 131072;", "{\"#100\", 209, kBytes + 0, 65537},"},
         {}},
        {"empty files take no window",
         "STRINGS 2 empty.txt\n",
         {{"empty.txt", ""}},
         {"static const unsigned char kBytes[1] = {};", "{\"STRINGS\", 2, kBytes + 0, 0},",
          "g_chronovistaResourceCount = 1;"},
         {"alignas("}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompilerRun run = Compile(c.manifest, c.files);
        ASSERT_EQ(run.status, 0);
        // Lines are looked for as substrings, so their order is not checked. The dump is cut to
        // 400 characters because the array alone can run to 131072 bytes.
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Has(run.output, line)) << line << "\n" << run.output.substr(0, 400);
        for (const std::string& part : c.absent)
            EXPECT_FALSE(Has(run.output, part)) << part;
    }
}

TEST(ResourceCompiler, ABadManifestFailsTheBuildStepAndWritesNothing)
{
    struct Case {
        const char* name;
        std::string manifest;
        std::vector<InputFile> files;
    };
    // The last two bitmaps fail for different reasons: the GIF text has 20 bytes, enough for a
    // header but without "BM", while "BM1234" starts properly and has only 6 of the 14 bytes.
    const Case cases[] = {
        {"a line without its path", "TZDB 101\n", {}},
        {"an id that is no number", "TZDB zones zones.bin\n", {{"zones.bin", "z"}}},
        {"a file that is not there", "TZDB 101 missing.bin\n", {}},
        {"a bitmap that is no .bmp file", "BITMAP 171 dial.bmp\n", {{"dial.bmp", "GIF89a, not a bitmap"}}},
        {"a bitmap shorter than its file header", "BITMAP 171 dial.bmp\n", {{"dial.bmp", "BM1234"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompilerRun run = Compile(c.manifest, c.files);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.output.empty());
    }
}
