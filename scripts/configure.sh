#!/usr/bin/env bash
# Configures the build of a preset (CMakePresets.json; default development),
# through ccache when it is installed. Sourced by the other scripts, which
# then find the preset in $preset and its build folder in $build_dir.
preset="${PRESET:-development}"
configure_args=(--preset "$preset")
if command -v ccache >/dev/null 2>&1; then
  configure_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ -n "${BUILD_TYPE:-}" ]; then
  configure_args+=(-DCMAKE_BUILD_TYPE="$BUILD_TYPE")
fi
configure_log="$(mktemp)"
trap 'rm -f "$configure_log"' EXIT
cmake "${configure_args[@]}" | tee "$configure_log"
# The folder is the preset's binaryDir, which cmake names as it finishes.
build_dir="$(sed -n 's/^-- Build files have been written to: //p' "$configure_log" | tail -n 1)"
rm -f "$configure_log"
trap - EXIT
if [ -z "$build_dir" ]; then
  echo "configure.sh: cmake did not name the build folder of preset $preset" >&2
  exit 1
fi
