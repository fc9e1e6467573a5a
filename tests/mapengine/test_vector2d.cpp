// The two-dimensional vector: turning, and setting length or direction
// while keeping the other.
#include <cmath>

#include <gtest/gtest.h>

#include "mapengine/objects/Vector2D.h"

namespace {
constexpr double kPi = 3.141592653589793;
}

TEST(Vector2D, RotateTurnsCounterClockwiseOnTheScreen)
{
    struct Case {
        double x, y, a, wantX, wantY;
    } cases[] = {
        {1, 0, kPi / 2, 0, -1},   // right turns to up (y grows downward)
        {1, 0, -kPi / 2, 0, 1},   // right turns to down
        {0, 2, kPi / 2, 2, 0},    // down turns to right
        {3, 4, kPi, -3, -4},
        {3, 4, 0, 3, 4},
    };
    for (const Case& c : cases) {
        CVector2D v(c.x, c.y);
        v.Rotate(c.a);
        EXPECT_NEAR(v.x, c.wantX, 1e-12) << c.x << "," << c.y << " by " << c.a;
        EXPECT_NEAR(v.y, c.wantY, 1e-12) << c.x << "," << c.y << " by " << c.a;
    }
}

TEST(Vector2D, SetLengthKeepsDirectionAndSetAngleKeepsLength)
{
    CVector2D v(3, 4);
    v.SetLength(10);
    EXPECT_NEAR(v.x, 6, 1e-12);
    EXPECT_NEAR(v.y, 8, 1e-12);
    v.SetAngle(kPi);
    EXPECT_NEAR(v.x, -10, 1e-12);
    EXPECT_NEAR(v.y, 0, 1e-12);
    EXPECT_NEAR(v.Length(), 10, 1e-12);
}
