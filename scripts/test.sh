#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite,
# then runs the suite once more built with AddressSanitizer and UBSan (leaks
# checked) in its own folder, so that a memory fault fails it, and builds
# (does not run) every fuzz target with clang in its own folder, so that none
# can rot. SORVALE_SKIP_SANITIZED=1 leaves the sanitized run out,
# SORVALE_SKIP_FUZZ_BUILD=1 the fuzz build. Under CI (CI=true) the plain
# build is a CI build (-DSORVALE_CI_BUILD=ON: no debug information, lld).
# Each step prints its wall and CPU time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash fuzz/install-fuzz-deps.sh
build=${SORVALE_BUILD_DIR:-build}
ci_build=OFF
[ "${CI:-}" = true ] && ci_build=ON

# step <name> <command...>: runs the command, then prints its wall and CPU time.
step() {
  local TIMEFORMAT="== $1: %0R s wall, %0U s user, %0S s sys"
  shift
  time "$@"
}

step "configure" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVALE_CI_BUILD=$ci_build "$@" >/dev/null
step "build" cmake --build "$build"
step "suite" ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

if [ "${SORVALE_SKIP_SANITIZED:-0}" != 1 ]; then
  sanitized_build=${SORVALE_SANITIZED_BUILD_DIR:-$build-sanitized}
  cmake -S . -B "$sanitized_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVALE_SANITIZE=ON "$@" >/dev/null
  cmake --build "$sanitized_build"
  # Every report ends the process with a failure, the programs the tests run
  # included; leaks are reported at exit. Tests that preload a library of
  # their own (a failing read) start the program with it ahead of the runtime.
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:verify_asan_link_order=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$sanitized_build" --output-on-failure -j "$(nproc)"
fi

if [ "${SORVALE_SKIP_FUZZ_BUILD:-0}" != 1 ]; then
  fuzz_build=${SORVALE_FUZZ_BUILD_DIR:-$build-fuzz}
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORVALE_FUZZ=ON -DSORVALE_TESTS=OFF >/dev/null
  # Only the fuzz targets and what they link (no windows, no tests).
  cmake --build "$fuzz_build" --target fuzz_targets
fi
