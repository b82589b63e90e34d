#!/usr/bin/env bash
# Times the conversions of a synthetic recording (16 continuous channels at
# 44 kHz) against the physical floor of the same bytes, measured in the same
# run just before each job:
#   text outputs (Text, TxtMatlab, TxtMatrix): dd writing as many bytes as the
#     job wrote;
#   binary outputs (BinMatrix, the engine's map rewrite, split and Plexon): cp
#     of the recording.
# Prints per job the time, the floor, their ratio, the bytes written and the
# peak memory (GNU time); beside the wall-clock ratio, the ratio of CPU time
# (user + system), steadier on a busy machine. With several repeats each job
# and its floor keep their fastest run.
#   bench/convert_bench.sh [SIZE_MB] [REPEATS]     (default 200 MB, 3 repeats)
# SORVALE_BUILD_DIR picks the build folder (default build/), SORVALE_PROGRAM
# another program to time on the command-line jobs (an older build, say),
# SORVALE_ENGINE_CONVERT another engine driver, SORVALE_BENCH_JOBS a subset of
# the jobs, TMPDIR the disk. The load average is printed with the recording.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-200}
repeats=${2:-3}
build=${SORVALE_BUILD_DIR:-$root/build}
program=${SORVALE_PROGRAM:-$build/sorvale}
engine=${SORVALE_ENGINE_CONVERT:-$build/bench/sorvale_engine_convert}
jobs=${SORVALE_BENCH_JOBS:-Text TxtMatlab BinMatrix TxtMatrix map split plexon}
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvale-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

command -v /usr/bin/time >/dev/null || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
cmake --build "$build" --target sorvale sorvale_make_recording sorvale_engine_convert >/dev/null

. "$root/bench/recording.sh"
rec="$work/bench.map"
bench_recording "$build/examples/sorvale_make_recording" "$rec" "$size_mb"
seconds=$rec_seconds
rec_bytes=$(stat -c %s "$rec")
export SORVALE_HOME="$work/home"
mkdir -p "$SORVALE_HOME"

out="$work/out"
. "$root/bench/timed.sh"

dd_floor() {  # bytes
  local blocks=$(( ($1 + 1048575) / 1048576 ))
  timed dd if=/dev/zero of="$work/floor" bs=1M count="$blocks" status=none
  rm -f "$work/floor"
}

cp_floor() {
  timed cp "$rec" "$work/floor"
  rm -f "$work/floor"
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }

printf 'recording: %.1f MB (%d s, 16 channels at 44 kHz), %d repeats, load %s, work folder %s\n' \
  "$(awk -v b="$rec_bytes" 'BEGIN { print b / 1048576 }')" "$seconds" "$repeats" "$(cut -d' ' -f1-3 /proc/loadavg)" "$work"
printf '%-10s %8s %8s %6s %8s %8s %6s %5s %10s %8s\n' job "time s" "floor s" ratio "cpu s" "fl cpu" "cpu x" floor \
  "output MB" "peak MB"

run_job() {  # name, floor kind (dd|cp), command...
  local name=$1 kind=$2
  shift 2
  local best=999999 best_floor=999999 best_cpu=999999 best_floor_cpu=999999 bytes=0 peak=0
  for ((i = 0; i < repeats; ++i)); do
    rm -rf "$out" && mkdir -p "$out"
    timed "$@" || return 0
    best=$(min "$best" "$secs")
    best_cpu=$(min "$best_cpu" "$cpu")
    peak=$peak_mb
    bytes=$(du -sb "$out" | cut -f1)
    rm -rf "$out" && mkdir -p "$out"
    if [[ $kind == dd ]]; then dd_floor "$bytes"; else cp_floor; fi
    best_floor=$(min "$best_floor" "$secs")
    best_floor_cpu=$(min "$best_floor_cpu" "$cpu")
  done
  awk -v n="$name" -v t="$best" -v f="$best_floor" -v c="$best_cpu" -v fc="$best_floor_cpu" -v k="$kind" \
    -v b="$bytes" -v p="$peak" 'BEGIN {
      printf "%-10s %8.2f %8.2f %6.2f %8.2f %8.2f %6.2f %5s %10.1f %8.1f\n", n, t, f, (f > 0 ? t / f : 0), c, fc,
        (fc > 0 ? c / fc : 0), k, b / 1048576, p }'
}

for job in $jobs; do
  case $job in
    Text | TxtMatlab | TxtMatrix) run_job "$job" dd "$program" "=$rec=$job=$out/=" ;;
    BinMatrix) run_job "$job" cp "$program" "=$rec=$job=$out/=" ;;
    map | split | plexon) run_job "$job" cp "$engine" "$job" "$rec" "$out" 50 ;;
    *) echo "unknown job $job" >&2 ;;
  esac
done
