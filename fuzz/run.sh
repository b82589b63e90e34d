#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for the given seconds.
#   fuzz/run.sh TARGET SECONDS [extra libFuzzer options...]
# Build folder: build-fuzz/. Corpus: fuzz-out/TARGET/corpus; crashes and
# other findings: fuzz-out/TARGET/ (both folders are git-ignored). Seeds:
# written by fuzz_seeds (fuzz/fuzz_seeds.cpp) into fuzz-out/TARGET/seeds, and
# the kept inputs of earlier findings in fuzz/seeds/TARGET and the test
# fixtures fuzz/seeds/TARGET.fixtures names (copied into the seeds); not the
# known library faults of fuzz/seeds/TARGET.library-faults, which would end
# the run at once (fuzz/run-kept-inputs.sh runs those).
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
if [ -f "$root/fuzz/seeds/$target.fixtures" ]; then
  while IFS= read -r fixture; do
    if [ -n "$fixture" ]; then cp "$root/$fixture" "$out/seeds/"; fi
  done <"$root/fuzz/seeds/$target.fixtures"
fi

# One allocation above FUZZ_MALLOC_LIMIT_MB (256 by default) is a finding:
# no input a target reads may make the program ask for that much at once,
# and a failed allocation must not hide that it asked.
malloc_limit=${FUZZ_MALLOC_LIMIT_MB:-256}

kept=()
if [ -d "$root/fuzz/seeds/$target" ]; then kept=("$root/fuzz/seeds/$target"); fi

# FUZZ_JOBS=n runs n fuzzing processes side by side (logs in fuzz-out/TARGET/).
parallel=()
if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then parallel=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS"); fi
cd "$out"
# Folders by their full paths: a conversion's folder chooser changes the
# current folder, as the program's does.
exec "$build/fuzz/$target" "$out/corpus" "$out/seeds" "${kept[@]}" -max_total_time="$seconds" -artifact_prefix="$out/" \
  -malloc_limit_mb="$malloc_limit" -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 "${parallel[@]}" "$@"
