// The projection driver: the library's command-line program as a callable
// function. It keeps one projection for the whole process, shared by every
// wrapper, and projects arrays of points in memory.
//
// Degrees are the geographic unit of the arrays; ProjDriverPoint works in
// the library's own units (radians and projection units).
#pragma once

#include <functional>
#include <string>

#include "mapengine/projection/Chebyshev.h"
#include "platform/base/wintypes.h"

// Use count + 1; returns 0.
int ProjDriverOpen();
// Use count - 1 (nothing at 0, returning 0); the last close frees the
// projection.
int ProjDriverClose();

// -1 while the driver is not open, 0 on success, 1 on any error. The
// options are parsed and the projection set up again only when reinit is
// set or key differs from the key of the last set-up.
int ProjDriverRun(int argc, char** argv, const double* in, double* out, int count, BOOL reinit,
                  int key);

// Turns the projection set up for key to the other direction without
// setting it up again: one projection answers both ways. 0 when it now runs
// that way, 1 when it has no inverse (the projection stays, running as it
// did), -1 when there is nothing to turn (no projection, another key, or
// options beside the direction in force): set it up again.
int ProjDriverSetDirection(bool inverse, int key);

// The per-point work of a run with the options in force.
void ProjDriverProcessArray(const double* in, double* out, int count);

// One point through the selected direction with the scale option.
ProjUV ProjDriverPoint(ProjUV in);

// The verbose report of the points of in (degrees forward, projection units
// inverse), written to the output.
void ProjDriverReportFactors(const double* in, int count);

// Frees the projection when there is one; returns code.
int ProjDriverFreeProjection(int code);

// Where the options that print (-l, -S, -V, -T) write their text. Without
// an output those options fail like any other error. Returns the previous.
using ProjDriverOutput = std::function<void(const std::string& text)>;
ProjDriverOutput ProjDriverSetOutput(ProjDriverOutput output);

// State for callers that need to explain a failure, and for tests.
int ProjDriverUseCount();
bool ProjDriverHasProjection();
// Successful projection set-ups since the process started.
long ProjDriverSetupCount();
// The text of the last error; the driver itself shows nothing.
const std::string& ProjDriverLastError();
