// The moon data of the trays and dialogs: phase, illumination, age, sizes
// (low-precision method, epoch 1980 January 0.0) and the dates of the
// lunation's new moon, quarters and full moon (lunation formulas, epoch
// 1900 January 0.5).
#pragma once

#include <cstdint>

struct CMoonInfo {
    double julianDay = 0.0;             // of the site time's UTC instant
    double illuminatedFraction = 0.0;   // 0..1
    double age = 0.0;                   // days since the new moon of phaseDates[0], whole minutes
    double distance = 0.0;              // km from the Earth's centre
    double angularDiameter = 0.0;       // degrees
    double sunDistance = 0.0;           // km
    double sunAngularDiameter = 0.0;    // degrees
    double phaseDates[5] = {};          // new, first quarter, full, last quarter, next new
    double phase = 0.0;                 // 0 new, 0.25 first quarter, 0.5 full, 0.75 last quarter
    uint8_t valid = 0;
};

// The sun and moon quantities of CMoonInfo at a Julian day; returns the
// lunation's phase 0..1.
double ComputeMoonPhaseAt(double jd, double* illuminatedFraction, double* age, double* distance,
                          double* angularDiameter, double* sunDistance, double* sunAngularDiameter);

// Julian days (UT) of the new moon, first quarter, full moon and last
// quarter of the lunation whose mean new moon is the last one at or before
// jd, and of the following new moon.
void FindMoonPhasesAt(double jd, double dates[5]);

// Eccentric anomaly (radians) from the mean anomaly in degrees.
double SolveKepler(double meanAnomalyDeg, double eccentricity);

// Mean new moon of lunation k (jd only sets the time argument), and the true
// date of lunation k at phase 0, 0.25, 0.5 or 0.75; Julian days in
// dynamical time.
double MeanLunarPhase(double jd, double k);
double TrueLunarPhase(double k, double phase);
