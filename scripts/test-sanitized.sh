#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer
# into ./build-sanitized (preset sanitizers; CI uses ci-sanitizers) and runs
# it headless. Any report fails the run: undefined behaviour stops the test
# that met it, and leaks fail at exit. The presets give the sanitizers'
# options to the build too, since test discovery runs the test programs.
# JOBS caps the parallel compiles and tests (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
export PRESET="${PRESET:-sanitizers}"
source scripts/configure.sh
jobs="${JOBS:-$(nproc)}"
cmake --build --preset "$PRESET" -j"$jobs"
ctest --preset "$PRESET" -j"$jobs"
