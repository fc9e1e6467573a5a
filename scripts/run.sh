#!/usr/bin/env bash
# Builds the program alone (not the tests and benchmarks) and starts it;
# the arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh chronovista
exec build/app/chronovista "$@"
