#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite,
# then builds (does not run) every fuzz target with clang in its own folder,
# so that none can rot. SORVALE_SKIP_FUZZ_BUILD=1 leaves the fuzz build out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash fuzz/install-fuzz-deps.sh
build=${SORVALE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

if [ "${SORVALE_SKIP_FUZZ_BUILD:-0}" != 1 ]; then
  fuzz_build=${SORVALE_FUZZ_BUILD_DIR:-$build-fuzz}
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORVALE_FUZZ=ON -DSORVALE_TESTS=OFF >/dev/null
  # Only the fuzz targets and what they link (no windows, no tests).
  cmake --build "$fuzz_build" --target fuzz_targets
fi
