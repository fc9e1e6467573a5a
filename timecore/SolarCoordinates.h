// The low-precision sun of the day-and-night shading (epoch 1900): where it
// stands and where it is overhead. The rise, set and moon computations use
// the fuller sun of AstroFoundations.h; the shading keeps this one, so that
// its pixels stay as they are.
#pragma once

struct SolarCoordinates {
    double rightAscension = 0;  // degrees, 0..360
    double declination = 0;     // degrees
    double trueLongitude = 0;   // degrees, not reduced
    double radiusVector = 0;    // astronomical units
    double obliquity = 0;       // degrees
};

// The sun at a Julian day; apparent adds nutation and aberration.
SolarCoordinates ComputeSolarCoordinates(double jd, bool apparent = false);

// Greenwich sidereal time in hours, 0..24, with the 1900 constants.
double GreenwichSiderealHours1900(double jd);

// Longitude of the point where the sun stands overhead, -180..180.
double SubSolarLongitude(double jd, const SolarCoordinates& sun);
