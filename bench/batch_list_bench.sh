#!/usr/bin/env bash
# Times the batch line over a list of COUNT entries that all name one small
# recording, as a user's generated list may: the whole run of the program
# (wall and CPU, GNU time) against its floor measured in the same run, the
# processor time the run needs. The entries open one after the other at the
# disk's pace, not a timer's: the goal is a wall time within 5x the CPU time
# (a timer's tick per entry once made 1,000 entries take 12 s of wall time
# for 0.2 s of CPU). The same line over a list of one entry is timed too, and
# both runs must report the same lines (one per output made).
#   bench/batch_list_bench.sh [COUNT]       (default 100,000 entries)
# SORVALE_BUILD_DIR picks the build folder (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-100000}
build=${SORVALE_BUILD_DIR:-$root/build}
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvale-batch-list-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

command -v /usr/bin/time >/dev/null || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
cmake --build "$build" --target sorvale sorvale_make_recording >/dev/null
export SORVALE_HOME="$work/home"
mkdir -p "$SORVALE_HOME" "$work/out"
"$build/examples/sorvale_make_recording" "$work/rec.map" --channels 2 --seconds 0.1 >/dev/null
echo "$work/rec.map" >"$work/one.lsm"
awk -v n="$count" -v path="$work/rec.map" 'BEGIN { for (i = 0; i < n; ++i) print path }' >"$work/many.lsm"

. "$root/bench/timed.sh"

# run LIST: the batch line converting the list's recordings to text; its
# report lines are kept in $work/LIST.lines.
run() {
  rm -f "$work"/out/*
  timed "$build/sorvale" "=$work/$1=Text=$work/out="
  sed "s|$work/||g" "$work/stdout.log" >"$work/$1.lines"
}

run one.lsm
one_secs=$secs one_cpu=$cpu
run many.lsm
ratio=$(awk -v w="$secs" -v c="$cpu" 'BEGIN { printf "%.2f", (c > 0 ? w / c : 0) }')
printf '%-22s %10s %10s %12s\n' "list" "wall s" "cpu s" "wall / cpu"
printf '%-22s %10s %10s %12s\n' "1 entry" "$one_secs" "$one_cpu" "-"
printf '%-22s %10s %10s %12s\n' "$count entries" "$secs" "$cpu" "${ratio}x"
if ! cmp -s "$work/one.lsm.lines" "$work/many.lsm.lines"; then
  echo "the report lines differ from those of one entry:" >&2
  diff "$work/one.lsm.lines" "$work/many.lsm.lines" | head -20 >&2
  exit 1
fi
awk -v r="$ratio" 'BEGIN { exit !(r <= 5) }' || { echo "goal missed: wall above 5x cpu" >&2; exit 1; }
