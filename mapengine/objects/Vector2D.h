// A two-dimensional vector of doubles: the turns of curved text's letters
// and the node edits of region outlines.
#pragma once

#include <cmath>

struct CVector2D {
    double x = 0.0;
    double y = 0.0;

    CVector2D() = default;
    CVector2D(double vx, double vy) : x(vx), y(vy) {}

    // Turns by a radians: positive turns counter-clockwise on a y-down
    // screen, as a font's escapement does.
    CVector2D& Rotate(double a)
    {
        const double c = std::cos(a);
        const double s = std::sin(a);
        const double nx = x * c + y * s;
        y = y * c - x * s;
        x = nx;
        return *this;
    }
    // Keeps the direction.
    CVector2D& SetLength(double length)
    {
        const double a = std::atan2(y, x);
        x = length * std::cos(a);
        y = length * std::sin(a);
        return *this;
    }
    // Keeps the length.
    CVector2D& SetAngle(double a)
    {
        const double length = Length();
        x = length * std::cos(a);
        y = length * std::sin(a);
        return *this;
    }
    double Length() const { return std::sqrt(x * x + y * y); }
};
