// The program's relocation tables let go once it runs: only whole pages
// the tables alone cover, and afterwards the program still looks symbols
// up, throws and catches, and opens libraries as before.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/relocations.h"

namespace {

using plat::AddressRange;

// Compares position by position, so the right ranges in another order count as different.
bool Same(const std::vector<AddressRange>& a, const std::vector<AddressRange>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].begin != b[i].begin || a[i].end != b[i].end)
            return false;
    }
    return true;
}

// Prints each range in hex as half-open, for failure messages; an empty list gives an empty
// string.
std::string Show(const std::vector<AddressRange>& ranges)
{
    std::ostringstream out;
    for (const AddressRange& r : ranges)
        out << std::hex << "[" << r.begin << "," << r.end << ") ";
    return out.str();
}

TEST(RelocationTables, WholePagesTheRangesAloneCover)
{
    const uintptr_t page = 0x1000;
    // Sixteen pages of 0x1000, or exactly one of 0x10000 for the large page cases.
    const AddressRange segment{0x10000, 0x20000};
    // ranges may overlap or come in any order. pages is the exact result, in ascending order, and
    // is empty where no whole page is covered.
    struct Case {
        const char* why;
        std::vector<AddressRange> ranges;
        uintptr_t pageSize;
        std::vector<AddressRange> pages;
    };
    // Starts round up and ends round down: 0x10100 to 0x13f00 leaves 0x11000 to 0x13000. Ranges
    // are joined before rounding, or the two that meet at 0x11800 would lose the page at 0x11000.
    // A gap from 0x11800 to 0x11900 costs that same page. A range reaching outside the segment is
    // dropped whole, not clipped: 0x1f000 to 0x21000 gives nothing, though its first page lies
    // inside.
    const Case cases[] = {
        {"nothing", {}, page, {}},
        {"inside one page", {{0x10100, 0x10f00}}, page, {}},
        {"the part pages at both ends stay", {{0x10100, 0x13f00}}, page, {{0x11000, 0x13000}}},
        {"ends on page boundaries", {{0x11000, 0x13000}}, page, {{0x11000, 0x13000}}},
        {"tables that meet are one", {{0x10100, 0x11800}, {0x11800, 0x12f00}}, page, {{0x11000, 0x12000}}},
        {"overlapping, out of order", {{0x12800, 0x14000}, {0x10100, 0x13000}}, page, {{0x11000, 0x14000}}},
        {"a gap keeps the page it lies in",
         {{0x10000, 0x11800}, {0x11900, 0x13000}},
         page,
         {{0x10000, 0x11000}, {0x12000, 0x13000}}},
        {"the whole segment", {{0x10000, 0x20000}}, page, {{0x10000, 0x20000}}},
        {"a range past the segment's end is left", {{0x1f000, 0x21000}}, page, {}},
        {"a range from before its start too", {{0xf000, 0x12000}}, page, {}},
        {"empty and reversed ranges", {{0x12000, 0x12000}, {0x14000, 0x13000}}, page, {}},
        {"a page size not a power of two", {{0x10000, 0x20000}}, 3000, {}},
        {"no page size", {{0x10000, 0x20000}}, 0, {}},
        {"large pages", {{0x10000, 0x20000}}, 0x10000, {{0x10000, 0x20000}}},
        {"large pages, a range short of one", {{0x10000, 0x1f000}}, 0x10000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<AddressRange> pages = plat::WholePagesOf(c.ranges, segment, c.pageSize);
        EXPECT_TRUE(Same(pages, c.pages)) << Show(pages) << "expected " << Show(c.pages);
    }
}

// The resident pages of the program file's first mapping, where the
// loader's tables lie.
size_t ResidentPagesOfProgramStart()
{
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return 0;
    // readlink does not end the string with a zero; the size passed to it left one byte free for
    // this.
    exe[n] = '\0';
    std::ifstream maps("/proc/self/maps");
    std::string line;
    uintptr_t from = 0, to = 0;
    while (std::getline(maps, line)) {
        unsigned long long a = 0, b = 0, offset = 0;
        char perms[8] = {};
        char path[PATH_MAX] = {};
        // The starred fields, device and inode, are skipped and not counted, so a full line gives
        // five. A mapping without a path gives four and is passed over. Offset 0 picks the mapping
        // that starts the file.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %4095s", &a, &b, perms, &offset, path) == 5 &&
            offset == 0 && std::string(path) == exe) {
            from = a;
            to = b;
            break;
        }
    }
    std::FILE* f = std::fopen("/proc/self/pagemap", "rb");
    // An empty range means the loop found no such mapping. Like the other failures it returns 0,
    // which the caller takes as not measured.
    if (!f || to <= from) {
        if (f)
            std::fclose(f);
        return 0;
    }
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    size_t resident = 0;
    std::vector<uint64_t> entries((to - from) / page);
    // pagemap holds one 64-bit entry for each virtual page, so the place to read is the page
    // number times eight. With 4096-byte pages, address 0x400000 is page 1024 and its entry is at
    // byte 8192. A short read counts nothing.
    if (std::fseek(f, static_cast<long>(from / page * sizeof(uint64_t)), SEEK_SET) == 0 &&
        std::fread(entries.data(), sizeof(uint64_t), entries.size(), f) == entries.size()) {
        // Bit 63 of an entry says that the page is present in memory.
        for (const uint64_t e : entries)
            resident += (e >> 63) != 0;
    }
    std::fclose(f);
    return resident;
}

// Throws for a positive value and returns any other unchanged, so one function tests both ways
// out.
int Thrower(int v)
{
    if (v > 0)
        throw std::runtime_error("thrown");
    return v;
}

TEST(RelocationTables, GoOnceLinkedAndTheProgramRunsOn)
{
    // Counted right before and right after the release, with nothing else between, so that the
    // difference is owed to the release as far as possible.
    const size_t before = ResidentPagesOfProgramStart();
    const size_t released = plat::ReleaseRelocationTables();
    const size_t after = ResidentPagesOfProgramStart();
    // This program, linked as the program is, has relocations over more
    // than a page.
    EXPECT_GT(released, 0u);
    // The result is in bytes and must be a whole number of pages.
    EXPECT_EQ(released % static_cast<size_t>(sysconf(_SC_PAGESIZE)), 0u);
    // With 0 the count could not be taken, and no later count could be less than it.
    if (before > 0) {
        EXPECT_LT(after, before);
    }

    // A symbol the program holds a copy of, found through its symbol table
    // ahead of the library's.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "_ZTISt13runtime_error"),
              static_cast<const void*>(&typeid(std::runtime_error)));
    EXPECT_NE(dlsym(RTLD_DEFAULT, "malloc"), nullptr);
    // A library opened now is linked against the program and what it holds.
    void* library = dlopen("libm.so.6", RTLD_NOW | RTLD_GLOBAL);
    // RTLD_NOW binds the library's symbols while it is opened, so a lookup that no longer works
    // shows here as null and not at a later call.
    ASSERT_NE(library, nullptr) << dlerror();
    auto* cube = reinterpret_cast<double (*)(double)>(dlsym(library, "cbrt"));
    ASSERT_NE(cube, nullptr);
    EXPECT_DOUBLE_EQ(cube(27.0), 3.0);
    // Closed only after the last call through cube, which points into the library.
    dlclose(library);
    // The unwinder finds its tables through the program's headers.
    EXPECT_THROW(Thrower(1), std::runtime_error);
    // The ordinary return must still work after an exception has been thrown and caught.
    EXPECT_EQ(Thrower(0), 0);
}

}  // namespace
