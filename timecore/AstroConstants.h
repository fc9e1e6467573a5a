// Numeric constants shared by every astronomy unit, so that all of them
// agree to the last bit.
#pragma once

#include <cmath>

constexpr double TWO_PI = 6.283185307179586;
constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;
constexpr double ARCSEC_TO_RAD = DEG_TO_RAD / 3600.0;
// 12/pi: radians of hour angle to hours.
constexpr double RAD_TO_HOURS = 3.819718634205488;
// Sun's centre at rise and set: upper limb on the horizon, with refraction.
constexpr double SUN_RISE_ALTITUDE = -0.8333 * DEG_TO_RAD;
// Refraction part only; the moon's parallax is added where it is known.
constexpr double MOON_RISE_ALTITUDE = -0.5667 * DEG_TO_RAD;
constexpr double AU_KM = 149597870.0 * 1.000001018;

// Integer part of a double, toward zero (the "trunc" of the almanac methods).
inline double IntegerPart(double x) { return std::trunc(x); }
