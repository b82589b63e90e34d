#!/usr/bin/env bash
# Merges COUNT synthetic recordings of SIZE_MB each (16 continuous channels at
# 44 kHz) side by side and one after another, as the Merging dialog runs them
# with its default limits, and prints per merge the time, the CPU time and
# the peak memory (GNU time) beside two floors measured in the same run:
#   cp of the recordings (time);
#   the same merge of COUNT recordings of FLOOR_MB each (memory): a merge
#     whose memory is bounded by its blocks peaks alike at both sizes.
#   bench/merge_bench.sh [SIZE_MB] [COUNT] [FLOOR_MB]     (default 150 MB, 3, 5 MB)
# SORVALE_BUILD_DIR picks the build folder (default build/); SORVALE_MERGE_OTHER
# another sorvale_merge_bench (an older build's, say), run on the same
# recordings: its figures are printed too and its merged files compared
# byte for byte with this build's. TMPDIR picks the disk.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-150}
count=${2:-3}
floor_mb=${3:-5}
build=${SORVALE_BUILD_DIR:-$root/build}
bench="$build/bench/sorvale_merge_bench"
other=${SORVALE_MERGE_OTHER:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvale-merge-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

command -v /usr/bin/time >/dev/null || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
cmake --build "$build" --target sorvale_make_recording sorvale_merge_bench >/dev/null
make_rec="$build/examples/sorvale_make_recording"
export SORVALE_HOME="$work/home"
mkdir -p "$SORVALE_HOME"

# Bytes per second of recording, from a short one.
"$make_rec" "$work/probe.map" --channels 16 --seconds 2 --rate-khz 44 >/dev/null
per_second=$(( $(stat -c %s "$work/probe.map") / 2 ))
rm -f "$work/probe.map"

make_set() {  # folder size_mb
  local seconds=$(( $2 * 1048576 / per_second ))
  (( seconds > 0 )) || seconds=1
  mkdir -p "$1"
  for i in $(seq 1 "$count"); do
    "$make_rec" "$1/rec$i.map" --channels 16 --seconds "$seconds" --rate-khz 44 >/dev/null
  done
}
make_set "$work/big" "$size_mb"
make_set "$work/small" "$floor_mb"

. "$root/bench/timed.sh"

# merge BENCH_BINARY SET MODE KEEP: into a fresh output folder of one name
# (the list of the merged files names them with their folder), kept as KEEP.
merge() {
  rm -rf "$work/out" "$4"
  mkdir -p "$work/out"
  timed "$1" "$work/out" "$3" "$2"/rec*.map
  mv "$work/out" "$4"
}

timed cp -r "$work/big" "$work/copy"
cp_secs=$secs
rm -rf "$work/copy"

printf 'recordings: %d x %.1f MB (floor set %d x %.1f MB), load %s, work folder %s\n' "$count" \
  "$(awk -v b="$(stat -c %s "$work/big/rec1.map")" 'BEGIN { print b / 1048576 }')" "$count" \
  "$(awk -v b="$(stat -c %s "$work/small/rec1.map")" 'BEGIN { print b / 1048576 }')" \
  "$(cut -d' ' -f1-3 /proc/loadavg)" "$work"
printf 'cp of the recordings: %s s\n' "$cp_secs"
printf '%-8s %-12s %8s %6s %8s %9s %9s %6s %s\n' build mode "time s" "x cp" "cpu s" "peak MB" "floor MB" ratio output
for mode in parallel consecutive; do
  for which in this other; do
    binary=$bench
    if [[ $which == other ]]; then
      [[ -n $other ]] || continue
      binary=$other
    fi
    merge "$binary" "$work/small" "$mode" "$work/out-floor"
    floor_peak=$peak_mb
    merge "$binary" "$work/big" "$mode" "$work/out-$which"
    output_mb=$(du -sm "$work/out-$which" | cut -f1)
    printf '%-8s %-12s %8s %6s %8s %9s %9s %6s %s MB\n' "$which" "$mode" "$secs" \
      "$(awk -v a="$secs" -v b="$cp_secs" 'BEGIN { printf "%.1f", a / b }')" "$cpu" "$peak_mb" "$floor_peak" \
      "$(awk -v a="$peak_mb" -v b="$floor_peak" 'BEGIN { printf "%.2f", a / b }')" "$output_mb"
  done
  if [[ -n $other ]]; then
    if diff -r "$work/out-this" "$work/out-other" >/dev/null; then
      echo "  $mode: merged files byte-identical to the other build's"
    else
      echo "  $mode: merged files DIFFER from the other build's"
    fi
  fi
done
