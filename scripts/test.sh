#!/usr/bin/env bash
# Builds and runs every test, headless (preset development; CI uses ci,
# which makes warnings errors).
set -euo pipefail
cd "$(dirname "$0")/.."
export PRESET="${PRESET:-development}"
./scripts/build.sh
ctest --preset "$PRESET" -j"$(nproc)"
