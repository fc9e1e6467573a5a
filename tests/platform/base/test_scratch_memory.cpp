// A scratch block is zeroed memory of its size, made only where written.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/base/scratch.h"

TEST(ScratchMemory, ZeroedWritableAndMadeOnlyWhereWritten)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    for (const size_t pages : {size_t{1}, size_t{64}}) {
        SCOPED_TRACE(pages);
        // Three bytes past whole pages put the last byte on a page of its own: with pages = 1 the
        // block spans two pages, with 64 it spans 65, and two are written in both cases.
        plat::ScratchBlock block(pages * page + 3);
        ASSERT_NE(block.data(), nullptr);
        ASSERT_EQ(block.size(), pages * page + 3);
        block.data()[block.size() - 1] = 0x5A;
        block.data()[0] = 0xA5;
        std::vector<unsigned char> resident(pages + 1);
        // mincore fails on an address that is not page aligned, so this checks the block's start
        // too. It must run before the reads below, which could bring in the untouched pages.
        ASSERT_EQ(::mincore(block.data(), block.size(), resident.data()), 0);
        size_t made = 0;
        for (const unsigned char r : resident)
            made += r & 1;
        EXPECT_EQ(made, 2u) << "the pages written: the first and the last";
        EXPECT_EQ(block.data()[0], 0xA5);
        EXPECT_EQ(block.data()[block.size() - 1], 0x5A);
        EXPECT_TRUE(std::all_of(block.data() + 1, block.data() + block.size() - 1, [](uint8_t b) { return b == 0; }));
    }
    plat::ScratchBlock none(0);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
}
