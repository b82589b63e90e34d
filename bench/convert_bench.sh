#!/usr/bin/env bash
# Times headless conversions of a large synthetic recording (16 continuous
# channels, about 200 MB by default) to text, binary matrix and MATLAB, and
# prints throughput beside the time to read the same file and the peak memory.
#   bench/convert_bench.sh [SECONDS_OF_RECORDING]   (default 160 s at 40 kHz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-160}
build=${SORVALE_BUILD_DIR:-$root/build}
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvale-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

command -v /usr/bin/time >/dev/null || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target sorvale sorvale_make_recording >/dev/null

rec="$work/bench.map"
"$build/examples/sorvale_make_recording" "$rec" --channels 16 --seconds "$seconds" --rate-khz 40
size=$(stat -c %s "$rec")
mb=$(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 }')
echo "recording: $mb MB, 16 channels, $seconds s at 40 kHz"

measure() {  # name, command...
  local name=$1; shift
  local log="$work/$name.time"
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$log" "$@" >/dev/null 2>&1 || echo "  ($name exited with $?)"
  end=$(date +%s.%N)
  local secs peak
  secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
  peak=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); printf "%.1f", $2 / 1024 }' "$log")
  awk -v n="$name" -v t="$secs" -v m="$mb" -v p="$peak" \
    'BEGIN { printf "%-12s %8.2f s %9.1f MB/s   peak %7.1f MB\n", n, t, (t > 0 ? m / t : 0), p }'
}

sync
measure "cat" sh -c "cat '$rec' > /dev/null"
export SORVALE_HOME="$work/home"
for format in Text BinMatrix Matlab; do
  out="$work/out-$format"
  mkdir -p "$out"
  measure "$format" "$build/sorvale" "=$rec=$format=$out="
  rm -rf "$out"
done
