#!/usr/bin/env bash
# Lists the functions of our sources that nothing calls, and fails when one
# is not in scripts/uncalled-functions.allow (functions of the documented
# interface kept without a caller). It builds everything in its own folder
# (the program, its libraries, the tests, the bench programs and the fuzz
# targets as plain programs) without optimisation, so no call is inlined
# away, each function in its own section and every inline function emitted;
# lld drops the sections no link reaches, and scripts/uncalled_functions.py
# lists the functions defined in our objects that no linked file kept.
# Limits: a virtual function is kept by its class's table of virtuals, called
# or not; a template nothing instantiates is never compiled.
# SORVALE_UNCALLED_BUILD_DIR names the build folder (default build-uncalled),
# SORVALE_JOBS caps the compiles at once; more arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SORVALE_UNCALLED_BUILD_DIR:-build-uncalled}
build_jobs=(${SORVALE_JOBS:+-j "$SORVALE_JOBS"})
link="-fuse-ld=lld -Wl,--gc-sections"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -g0 -ffunction-sections" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g0 -ffunction-sections -fkeep-inline-functions" \
  -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" \
  -DCMAKE_MODULE_LINKER_FLAGS="$link -Wl,--exclude-libs,ALL" \
  -DSORVALE_FUZZ_PROGRAMS=ON "$@" >/dev/null
cmake --build "$build" "${build_jobs[@]}" --target all bench_programs fuzz_targets
python3 scripts/uncalled_functions.py "$build" --allow scripts/uncalled-functions.allow
