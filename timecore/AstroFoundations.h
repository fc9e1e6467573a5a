// Shared routines of the rise, set and moon computations: Delta T, obliquity,
// sidereal time, coordinate conversion, interpolation and angle reduction.
// Angles are radians and times Julian centuries from J2000.0 unless noted.
#pragma once

// TT - UT in seconds.
double DeltaT(double T);

// c[0] + c[1] x + ... + c[degree] x^degree (Horner's rule).
double EvaluatePolynomial(const double* c, int degree, double x);

// Mean obliquity of the ecliptic (Laskar), radians.
double MeanObliquity(double T);

// Mean sidereal time at Greenwich at the instant T, radians in 0..2 pi.
double GreenwichSiderealTime(double T);

// Right ascension (0..2 pi) and declination from ecliptic coordinates.
void EclipticToEquatorial(double lambda, double beta, double eps, double* ra, double* dec);

// x reduced to 0..2 pi, and to -pi..pi.
double ReduceAngle(double x);
double ReduceAngleSigned(double x);

// Brings *x into low..high (both ends included) by whole periods of
// high - low; true when it lies there. A non-finite *x or bounds, or an
// empty range, is refused: *x is left as it was and the result is false.
bool WrapToRange(double* x, double low, double high);

// Three-point interpolation at n (-1..1 around the middle value).
double Interpolate3(double y1, double y2, double y3, double n);

// The sun's geocentric right ascension and declination at T (dynamical
// time) on the mean equinox of date, with the obliquity eps.
void ComputeSunPosition(double T, double eps, double* ra, double* dec);
// The same at T - step, T and T + step (centuries), in one pass.
void ComputeSunPositions3(double T, double step, double eps, double ra[3], double dec[3]);
