#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for the given seconds.
#   fuzz/run.sh TARGET SECONDS [extra libFuzzer options...]
# Build folder: build-fuzz/. Corpus: fuzz-out/TARGET/corpus; crashes and
# other findings: fuzz-out/TARGET/ (both folders are git-ignored). Seeds:
# written by fuzz_seeds (fuzz/fuzz_seeds.cpp) into fuzz-out/TARGET/seeds, and
# the kept inputs of earlier findings in fuzz/seeds/TARGET.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2

if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: run fuzz/install-fuzz-deps.sh first" >&2
  exit 1
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
out="$root/fuzz-out/$target"
mkdir -p "$out/corpus"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DSORVALE_FUZZ=ON -DSORVALE_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" -j"${FUZZ_BUILD_JOBS:-4}" "$target" fuzz_seeds

# Seeds written afresh by the program's own writers (none for some targets).
mkdir -p "$out/seeds"
"$build/fuzz/fuzz_seeds" "$target" "$out/seeds"

# Memory beyond what a small machine has is refused (allocation fails) rather
# than taken; a run over the limit is a finding.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:max_allocation_size_mb=512}

kept=()
if [ -d "$root/fuzz/seeds/$target" ]; then kept=("$root/fuzz/seeds/$target"); fi

# FUZZ_JOBS=n runs n fuzzing processes side by side (logs in fuzz-out/TARGET/).
parallel=()
if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then parallel=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS"); fi
cd "$out"
exec "$build/fuzz/$target" corpus seeds "${kept[@]}" -max_total_time="$seconds" -artifact_prefix="$out/" \
  -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 "${parallel[@]}" "$@"
