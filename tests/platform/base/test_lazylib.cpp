// Libraries opened at first use: a function is found in a library that is
// there, and a missing library or function gives null, never a crash.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/base/lazylib.h"

TEST(LazyLibrary, FindsWhatIsThereAndGivesNullForWhatIsNot)
{
    struct Case {
        const char* library;
        const char* name;
        bool found;
    } cases[] = {
        {"libm.so.6", "cos", true},
        {"libm.so.6", "no_such_function_here", false},
        {"libno-such-library.so.9", "cos", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::LazySymbol(c.library, c.name) != nullptr, c.found) << c.library << " " << c.name;
    auto* cosine = reinterpret_cast<double (*)(double)>(plat::LazySymbol("libm.so.6", "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}
