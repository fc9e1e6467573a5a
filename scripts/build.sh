#!/usr/bin/env bash
# Configures and builds into ./build: everything, or the targets named.
#   ./scripts/build.sh              programs, tests and benchmarks
#   ./scripts/build.sh chronovista  the program alone
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build build -j"$(nproc)" "${targets[@]}"
