#!/usr/bin/env bash
# Builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
if [ -x build/app/chronovista ]; then
  exec build/app/chronovista "$@"
fi
echo "The program is not built yet; running the smoke test instead." >&2
exec build/tests/test_platform_base --gtest_filter='Resources.*'
