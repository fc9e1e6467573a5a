#!/usr/bin/env bash
# Configures the build of a preset (CMakePresets.json; default development),
# through ccache when it is installed. Sourced by the other scripts, which
# then find the build folder in $build_dir.
preset="${PRESET:-development}"
configure_args=(--preset "$preset")
if command -v ccache >/dev/null 2>&1; then
  configure_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ -n "${BUILD_TYPE:-}" ]; then
  configure_args+=(-DCMAKE_BUILD_TYPE="$BUILD_TYPE")
fi
cmake "${configure_args[@]}"
