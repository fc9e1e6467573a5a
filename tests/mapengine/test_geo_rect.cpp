/*
 * Checks CGeoRect, a rectangle kept as two corners, (x1, y1) and (x2, y2), whose y values may run
 * north first or south first. Normalize sorts both axes, while Intersect keeps the order of its
 * inputs.
 */
#include <gtest/gtest.h>

#include "mapengine/GeoRect.h"

namespace {

void ExpectRect(const CGeoRect& r, double x1, double y1, double x2, double y2)
{
    EXPECT_DOUBLE_EQ(r.x1, x1);
    EXPECT_DOUBLE_EQ(r.y1, y1);
    EXPECT_DOUBLE_EQ(r.x2, x2);
    EXPECT_DOUBLE_EQ(r.y2, y2);
}

}  // namespace

TEST(GeoRect, DefaultIsZeroAndCornersPickTheRightEdges)
{
    CGeoRect r;
    ExpectRect(r, 0, 0, 0, 0);
    // The top is y1 and the right is x2, whatever their values.
    r.Set(-10, 60, 40, 30);
    EXPECT_DOUBLE_EQ(r.TopRight().x, 40);
    EXPECT_DOUBLE_EQ(r.TopRight().y, 60);
    EXPECT_DOUBLE_EQ(r.BottomLeft().x, -10);
    EXPECT_DOUBLE_EQ(r.BottomLeft().y, 30);
}

TEST(GeoRect, NormalizeInflateOffset)
{
    struct Case {
        CGeoRect in;
        CGeoRect normalized;
    } cases[] = {
        {{-180, 90, 180, -90}, {-180, -90, 180, 90}},
        {{10, 0, -10, 5}, {-10, 0, 10, 5}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{-5, -5, 5, 5}, {-5, -5, 5, 5}},
    };
    for (const Case& c : cases) {
        CGeoRect r = c.in;
        r.Normalize();
        EXPECT_EQ(r, c.normalized) << c.in.x1 << "," << c.in.y1 << "," << c.in.x2 << "," << c.in.y2;
    }

    CGeoRect r(0, 10, 10, 0);
    // Amounts are subtracted from the first corner and added to the second. A north-first
    // rectangle therefore grows in y with negative amounts: 10 - (-1) is 11.
    r.Inflate(1, -1, 1, -1);
    ExpectRect(r, -1, 11, 11, -1);
    r.Offset(2, -3);
    ExpectRect(r, 1, 8, 13, -4);
}

TEST(GeoRect, IntersectTable)
{
    // The edges are written even when the result is empty, so rectangles apart in longitude give
    // x1 20 and x2 10. Touching edges count as empty.
    struct Case {
        const char* what;
        CGeoRect a, b, out;
        BOOL nonEmpty;
    } cases[] = {
        {"world with inner box", {-180, 90, 180, -90}, {-10, 60, 40, 30}, {-10, 60, 40, 30}, TRUE},
        {"touch along a meridian", {0, 10, 10, 0}, {10, 10, 20, 0}, {10, 10, 10, 0}, FALSE},
        {"touch along a parallel", {0, 10, 10, 0}, {0, 20, 10, 10}, {0, 10, 10, 10}, FALSE},
        {"north-first overlap", {0, 10, 10, 0}, {5, 15, 15, 5}, {5, 10, 10, 5}, TRUE},
        {"south-first overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, TRUE},
        {"apart in latitude", {0, 10, 10, 0}, {0, 30, 10, 20}, {0, 10, 10, 20}, FALSE},
        {"apart in longitude", {0, 10, 10, 0}, {20, 10, 30, 0}, {20, 10, 10, 0}, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGeoRect r(99, 99, 99, 99);
        EXPECT_EQ(r.Intersect(c.a, c.b), c.nonEmpty);
        EXPECT_EQ(r, c.out);
    }
}

TEST(GeoRect, IntersectIntoOneOfItsInputs)
{
    CGeoRect a(-180, 90, 180, -90);
    const CGeoRect b(-10, 60, 40, 30);
    // The output is also an input, so its old edges must be read before they are overwritten.
    EXPECT_TRUE(a.Intersect(a, b));
    ExpectRect(a, -10, 60, 40, 30);
}
