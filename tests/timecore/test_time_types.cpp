// The time types are plain values: copied byte for byte into threads,
// messages and arrays, and nothing derives from them.
#include <cstring>
#include <type_traits>

#include <gtest/gtest.h>

#include "timecore/DisplayClock.h"
#include "timecore/SiteTime.h"
#include "timecore/TimeInterval.h"
#include "timecore/TimePoint.h"

namespace {

// The language defines memcpy only for trivially copyable types. The other two conditions keep the
// layout plain and free of a vtable pointer, so adding a virtual method to one of these types
// stops the build.
template <class T>
constexpr bool kPlainValue =
    std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> && !std::is_polymorphic_v<T>;

static_assert(kPlainValue<CTimePoint>);
static_assert(kPlainValue<CTimeInterval>);
static_assert(kPlainValue<CSiteTime>);
static_assert(kPlainValue<CDisplayClock>);
// One 64-bit count must fill the whole object; a second member would fail here.
static_assert(sizeof(CTimePoint) == sizeof(int64_t));
static_assert(sizeof(CTimeInterval) == sizeof(int64_t));

TEST(TimeTypes, AreCopiedByteForByte)
{
    const CTimePoint at(132537600000000000LL);
    CTimePoint copy;
    std::memcpy(&copy, &at, sizeof at);
    EXPECT_EQ(copy, at);

    const CTimeInterval span(1, 2, 3, 4, 5);
    CTimeInterval spanCopy;
    std::memcpy(&spanCopy, &span, sizeof span);
    EXPECT_EQ(spanCopy, span);

    // No zone is set, so the pointer has to read back as null. The copy takes the pointer itself,
    // not the zone it points to.
    CSiteTime site;
    site.SetUTCTime(at);
    site.SetLatitude(47.5);
    site.SetLongitude(-122.25);
    CSiteTime siteCopy;
    std::memcpy(&siteCopy, &site, sizeof site);
    EXPECT_EQ(siteCopy.GetUTCTime(), at);
    EXPECT_EQ(siteCopy.GetLatitude(), 47.5);
    EXPECT_EQ(siteCopy.GetLongitude(), -122.25);
    EXPECT_EQ(siteCopy.GetTimeZone(), nullptr);
}

}  // namespace
