#!/usr/bin/env bash
# Builds the program alone (not the tests and benchmarks) of a preset
# (PRESET, default development) and starts it; the arguments go to the
# program.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh
cmake --build --preset "$preset" -j"$(nproc)" --target chronovista
exec "$build_dir/app/chronovista" "$@"
