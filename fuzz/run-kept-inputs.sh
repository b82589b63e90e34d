#!/usr/bin/env bash
# Runs a libFuzzer target once over its kept inputs, without fuzzing: the
# inputs of earlier findings (fuzz/seeds/TARGET) and the reproducers of known
# faults that fit the target. The sanitized suite runs this for every target
# (fuzz/CMakeLists.txt), so a target that dies, hangs or swells on one of
# them fails CI.
#   fuzz/run-kept-inputs.sh BINARY SEEDS REPRO TIMEOUT [PATTERN...]
# SEEDS: the target's folder of kept inputs (may be absent); SEEDS.fixtures,
# when there, names more of them by their paths from the repository's root,
# test fixtures kept there rather than copied into SEEDS. REPRO: the
# folder of reproducers; each PATTERN names files in it (damage/*.map).
# When REPRO is absent that half is left out, with a line saying so. A
# reproducer of the same name as a kept input runs once. A gzipped
# reproducer (a pattern ending in .gz) runs unpacked, into the folder
# unpacked-repro/ of the current one (the build's). TIMEOUT: seconds one
# input may take. A target left without any input fails: its test would
# see nothing.
# SEEDS.library-faults, when there, names (as SEEDS.fixtures does) the known
# faults of a library the target calls, which would end the target's own
# process: they run once more, with SORVALE_FUZZ_LIBRARY_FAULTS=1 set, and
# the target reads them as the program does (its reader process), so that
# the fault must still be contained there while a fault of our own code in
# any other input fails the target.
set -euo pipefail
if [ $# -lt 4 ]; then
  echo "usage: $0 BINARY SEEDS REPRO TIMEOUT [PATTERN...]" >&2
  exit 2
fi
binary=$1 seeds=$2 repro=$3 timeout=$4
shift 4

inputs=()
declare -A named=()
shopt -s nullglob
if [ -d "$seeds" ]; then
  for file in "$seeds"/*; do
    [ -f "$file" ] || continue
    inputs+=("$file")
    named[$(basename "$file")]=1
  done
fi
root=$(cd "$(dirname "$0")/.." && pwd)
# Appends the files a list names (paths from the root) to the array named.
read_list() {
  local list=$1
  local -n into=$2
  while IFS= read -r fixture; do
    [ -n "$fixture" ] || continue
    if [ ! -f "$root/$fixture" ]; then
      echo "$list names $fixture, which is not there" >&2
      exit 1
    fi
    into+=("$root/$fixture")
    named[$(basename "$fixture")]=1
  done <"$list"
}
if [ -f "$seeds.fixtures" ]; then read_list "$seeds.fixtures" inputs; fi
faults=()
if [ -f "$seeds.library-faults" ]; then read_list "$seeds.library-faults" faults; fi
name=$(basename "$binary")
if [ $# -gt 0 ]; then
  if [ -d "$repro" ]; then
    for pattern in "$@"; do
      for file in "$repro"/$pattern; do
        [ -f "$file" ] && [ -z "${named[$(basename "$file")]:-}" ] || continue
        if [[ "$file" == *.gz ]]; then
          # Each target unpacks its own copy, once: targets run side by side.
          unpacked="$PWD/unpacked-repro/$name/$(basename "${file%.gz}")"
          if [ ! "$unpacked" -nt "$file" ]; then
            mkdir -p "$(dirname "$unpacked")"
            gzip -dc "$file" >"$unpacked.part"
            mv "$unpacked.part" "$unpacked"
          fi
          file=$unpacked
        fi
        inputs+=("$file")
      done
    done
  else
    echo "$repro is absent: its reproducers are not run"
  fi
fi

if [ ${#inputs[@]} -eq 0 ] && [ ${#faults[@]} -eq 0 ]; then
  echo "$name: no kept inputs, so nothing is tested: give the target seeds in its folder $seeds" >&2
  exit 1
fi
echo "$name: ${#inputs[@]} kept inputs, ${#faults[@]} known library faults"
# Findings (a crash, a timeout, an allocation above the limit) go to a
# folder of their own, not beside the sources.
artifacts=$(mktemp -d "${TMPDIR:-/tmp}/$name-kept.XXXXXX")
trap 'rm -rf "$artifacts"' EXIT
# The limits of fuzz/run.sh: one allocation above 256 MB is a finding.
run() {
  "$binary" -timeout="$timeout" -malloc_limit_mb=256 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" \
    -print_final_stats=0 "$@"
}
if [ ${#inputs[@]} -gt 0 ]; then run "${inputs[@]}"; fi
if [ ${#faults[@]} -gt 0 ]; then SORVALE_FUZZ_LIBRARY_FAULTS=1 run "${faults[@]}"; fi
