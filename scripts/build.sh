#!/usr/bin/env bash
# Configures and builds a preset (default development, into ./build; the
# others into their own folders, CMakePresets.json's binaryDir): everything,
# or the targets named.
#   ./scripts/build.sh              programs, tests and benchmarks
#   ./scripts/build.sh chronovista  the program alone
#   PRESET=release ./scripts/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build --preset "$preset" -j"$(nproc)" "${targets[@]}"
