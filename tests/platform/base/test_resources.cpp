// Compiled-in resources whose pages are released once read: they read the
// same afterwards, with the other resources around them, and nothing but
// resources goes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/resources.h"

namespace {

uintptr_t PageSize() { return static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)); }

// Whether the page holding p is mapped in (the present bit of its entry).
bool Mapped(const void* p)
{
    std::FILE* f = std::fopen("/proc/self/pagemap", "rb");
    if (!f)
        return true;
    uint64_t entry = 0;
    const long offset = static_cast<long>(reinterpret_cast<uintptr_t>(p) / PageSize() * sizeof entry);
    const bool read = std::fseek(f, offset, SEEK_SET) == 0 && std::fread(&entry, sizeof entry, 1, f) == 1;
    std::fclose(f);
    return !read || (entry >> 63) != 0;
}

std::vector<uint8_t> Copy(plat::ResourceSpan s) { return std::vector<uint8_t>(s.data, s.data + s.size); }

}  // namespace

TEST(Resources, AReleasedResourceReadsTheSameAndItsInnerPagesGo)
{
    struct Case {
        const char* name;
        int32_t typeNumber;
        const char* type;
        int32_t id;
    };
    const Case cases[] = {
        {"day picture", 100, nullptr, 209},
        {"night picture", 100, nullptr, 219},
        {"city table", 0, "CITYDAT", 208},
        {"zone table", 0, "TZDB", 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::ResourceSpan span = c.type ? plat::FindResource(c.type, c.id) : plat::FindResource(c.typeNumber, c.id);
        ASSERT_GT(span.size, 2 * PageSize());
        const std::vector<uint8_t> before = Copy(span);
        const uintptr_t begin = reinterpret_cast<uintptr_t>(span.data);
        const auto* inner = reinterpret_cast<const uint8_t*>((begin + PageSize() - 1) & ~(PageSize() - 1));
        plat::ReleaseResource(span);
        EXPECT_FALSE(Mapped(inner));
        EXPECT_TRUE(Copy(span) == before);
        // Released twice, read again: the same.
        plat::ReleaseResource(span);
        EXPECT_TRUE(Copy(span) == before);
    }
}

TEST(Resources, OnlyACompiledInResourcesOwnBytesAreReleased)
{
    // A span of other memory (a copy on the heap) keeps its bytes: released,
    // it would read back as zeros.
    const plat::ResourceSpan day = plat::FindResource(100, 209);
    ASSERT_FALSE(day.empty());
    std::vector<uint8_t> copy = Copy(day);
    plat::ReleaseResource(plat::ResourceSpan{copy.data(), copy.size()});
    EXPECT_TRUE(copy == Copy(day));
    // A span running past a resource's end is not one of its own.
    const plat::ResourceSpan past{day.data + PageSize(), day.size};
    const auto* inner = reinterpret_cast<const uint8_t*>(
        (reinterpret_cast<uintptr_t>(day.data) + 3 * PageSize()) & ~(PageSize() - 1));
    (void)*static_cast<const volatile uint8_t*>(inner);
    plat::ReleaseResource(past);
    EXPECT_TRUE(Mapped(inner));
    // Nothing at all, and a span of less than a page, are no trouble.
    plat::ReleaseResource(plat::ResourceSpan{});
    plat::ReleaseResource(plat::ResourceSpan{day.data, 10});
    EXPECT_EQ(day.data[0], copy[0]);
}

TEST(Resources, AReleaseTakesTheWholeWindowsAroundItAndEveryResourceReadsTheSame)
{
    // The system maps a 64 KiB window around each page touched; the small
    // resources read at start lie side by side, so a release that left a
    // neighbour's pages mapped would have them mapped again at its read.
    struct Case {
        const char* name;
        const char* type;
        int32_t id;
    };
    const Case cases[] = {
        {"string table", "STRINGS", 1},  {"arrow", "BITMAP", 32750},    {"dial", "BITMAP", 171},
        {"program icon", "ICON", 1},     {"hand cursor", "CURSOR", 129}, {"zone table", "TZDB", 101},
        {"planet index", "TZDB", 102},   {"planet terms", "TZDB", 103},
    };
    std::vector<std::vector<uint8_t>> before;
    for (const Case& c : cases) {
        const plat::ResourceSpan span = plat::FindResource(c.type, c.id);
        ASSERT_FALSE(span.empty()) << c.name;
        before.push_back(Copy(span));
    }
    const plat::ResourceSpan day = plat::FindResource(100, 209);
    const std::vector<uint8_t> dayBefore = Copy(day);
    const uintptr_t window = std::max<uintptr_t>(PageSize(), 64 * 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::ResourceSpan span = plat::FindResource(c.type, c.id);
        const auto* windowStart =
            reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(span.data) & ~(window - 1));
        const auto* windowLast = windowStart + window - 1;
        // Read in, then released: the window's first and last pages go
        // too, whoever's bytes they hold.
        (void)*static_cast<const volatile uint8_t*>(windowStart);
        (void)*static_cast<const volatile uint8_t*>(windowLast);
        plat::ReleaseResource(span);
        EXPECT_FALSE(Mapped(span.data));
        EXPECT_FALSE(Mapped(windowStart));
        EXPECT_FALSE(Mapped(windowLast));
        for (size_t k = 0; k < std::size(cases); ++k)
            EXPECT_TRUE(Copy(plat::FindResource(cases[k].type, cases[k].id)) == before[k]) << cases[k].name;
        EXPECT_TRUE(Copy(day) == dayBefore);
    }
}
