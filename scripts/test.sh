#!/usr/bin/env bash
# Installs what is needed, builds everything (the bench programs too, without
# running them) and runs the whole test suite, then builds everything once
# more with clang, AddressSanitizer and UBSan
# (leaks checked) and libFuzzer's instrumentation in its own folder, runs the
# suite there, so that a memory fault fails it, and builds every fuzz target
# in that same build, whose suite runs each once over its kept inputs and the
# reproducers of ../shared/repro that fit it (fuzz_kept_*, no fuzzing).
# SORVALE_SKIP_SANITIZED=1 leaves the instrumented build out (and with it the
# fuzz targets); SORVALE_SKIP_FUZZ_BUILD=1 builds it without the fuzz targets.
# Both builds are CI builds (-DSORVALE_CI_BUILD=ON: no debug information,
# lld, clang's precompiled headers), made to be tested once; a build made by
# hand with cmake keeps its own flags. Each step prints its wall and CPU time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SORVALE_BUILD_DIR:-build}
# SORVALE_JOBS caps the compiles and tests run at once (default: ninja's
# choice and one test per core).
jobs=${SORVALE_JOBS:-$(nproc)}
build_jobs=(${SORVALE_JOBS:+-j "$SORVALE_JOBS"})

# step <name> <command...>: runs the command, then prints its wall and CPU time.
step() {
  local TIMEFORMAT="== $1: %0R s wall, %0U s user, %0S s sys"
  shift
  time "$@"
}

step "install" bash fuzz/install-fuzz-deps.sh
step "configure" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVALE_CI_BUILD=ON "$@" >/dev/null
step "build" cmake --build "$build" "${build_jobs[@]}"
# The bench programs, which no test runs, are built so that none can rot.
step "bench build" cmake --build "$build" "${build_jobs[@]}" --target bench_programs
step "suite" ctest --test-dir "$build" --output-on-failure -j "$jobs"

if [ "${SORVALE_SKIP_SANITIZED:-0}" != 1 ]; then
  sanitized_build=${SORVALE_SANITIZED_BUILD_DIR:-$build-sanitized}
  fuzz=ON
  [ "${SORVALE_SKIP_FUZZ_BUILD:-0}" = 1 ] && fuzz=OFF
  step "sanitized configure" env CC=clang CXX=clang++ cmake -S . -B "$sanitized_build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVALE_CI_BUILD=ON -DSORVALE_SANITIZE=ON -DSORVALE_FUZZ=$fuzz "$@" >/dev/null
  # The programs, the tests and every fuzz target (fuzz_targets).
  step "sanitized build" cmake --build "$sanitized_build" "${build_jobs[@]}"
  # Every report ends the process with a failure, the programs the tests run
  # included; leaks are reported at exit. Tests that preload a library of
  # their own (a failing read) start the program with it ahead of the runtime.
  step "sanitized suite" env \
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:verify_asan_link_order=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$sanitized_build" --output-on-failure -j "$jobs"
fi
