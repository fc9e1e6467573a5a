// The moon's geocentric ecliptic position from the ELP-2000/82 periodic
// terms as abridged by Meeus (Astronomical Algorithms, chapter 47).
#pragma once

// T in Julian centuries from J2000.0 (dynamical time). Longitude in radians
// (never negative, may pass 2 pi slightly), latitude in radians, distance in
// km from the Earth's centre, all on the mean equinox of date.
void ComputeMoonPosition(double T, double* longitude, double* latitude, double* distance);

// Rise and set altitude of the moon's centre for a geocentric position:
// 0.7275 x the horizontal parallax plus the refraction part, radians.
double MoonRiseAltitude(double distanceKm);
