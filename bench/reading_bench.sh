#!/usr/bin/env bash
# What reading a recording costs a conversion, as a user meets it: whole runs
# of the program on a synthetic recording of SIZE_MB (16 continuous channels
# at 44 kHz) in Text, BinMatrix, TxtMatrix and Matlab, each followed by its
# synced floor, measured in the same run:
#   text outputs (Text, TxtMatrix, Matlab): dd writing as many bytes as the
#     job wrote, conv=fdatasync;
#   BinMatrix: dd copying the recording, conv=fdatasync.
# Printed per job (medians of RUNS runs): the bytes the program read through
# read(2) and pread(2) (rchar of its /proc io: the scan and the conversion
# together, and for TxtMatrix the binary matrix it turns into text), wall,
# user and system seconds of the job, the floor's wall seconds and the ratio
# of wall times; with strace on the machine, one more untimed run per job
# counts the bytes of the recording read (the record reader reads with
# pread(2) only) against its size, the preads and the thread hand-offs
# (futex calls). Goals: every byte of the data read once by the scan and
# once by the conversion (about 2x the recording), Text and TxtMatrix within
# 1.5x their floor, BinMatrix within 2.0x, on an idle machine.
#   bench/reading_bench.sh [SIZE_MB] [RUNS]       (default 100 MB, 5 runs)
# SORVALE_BUILD_DIR picks the build folder (default build/), SORVALE_PROGRAM
# another program to run (an older build, say), SORVALE_BENCH_JOBS a subset
# of the jobs, TMPDIR the disk. The load average is printed before and after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-100}
runs=${2:-5}
build=${SORVALE_BUILD_DIR:-$root/build}
program=${SORVALE_PROGRAM:-$build/sorvale}
jobs=${SORVALE_BENCH_JOBS:-Text BinMatrix TxtMatrix Matlab}
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvale-reading-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

command -v /usr/bin/time >/dev/null || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
cmake --build "$build" --target sorvale sorvale_make_recording >/dev/null

. "$root/bench/recording.sh"
rec="$work/bench.map"
bench_recording "$build/examples/sorvale_make_recording" "$rec" "$size_mb"
rec_bytes=$(stat -c %s "$rec")
export SORVALE_HOME="$work/home"
mkdir -p "$SORVALE_HOME"
out="$work/out"

. "$root/bench/timed.sh"

# io_run CMD...: runs the command under a shell that reports, once it has
# reaped it, the read counters it inherited from it (a reaped child's
# /proc io is added to its parent's); sets rchar and read_bytes.
rchar=0 read_bytes=0
io_run() {
  timed sh -c '"$@"; status=$?; cat /proc/$$/io >"$0"; exit $status' "$work/io.log" "$@" || return 1
  rchar=$(awk '/^rchar:/ { print $2 }' "$work/io.log")
  read_bytes=$(awk '/^read_bytes:/ { print $2 }' "$work/io.log")
}

floor() {  # job
  if [[ $1 == BinMatrix ]]; then
    timed dd if="$rec" of="$work/floor" bs=1M conv=fdatasync status=none
  else
    timed dd if=/dev/zero of="$work/floor" bs=1M count=$(( (made + 1048575) / 1048576 )) conv=fdatasync status=none
  fi
  rm -f "$work/floor"
}

median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf 'recording: %d bytes (%d s, 16 channels at 44 kHz), %d runs, disk %s\n' "$rec_bytes" "$rec_seconds" "$runs" \
  "$(df --output=source,fstype "$work" | tail -n 1)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %8s %8s %6s %8s %8s %8s %8s %6s %7s %7s %9s\n' job "read MB" "pread MB" "x rec" "wall s" "user s" \
  "sys s" "floor s" ratio preads futex "output MB"

made=0
for job in $jobs; do
  : >"$work/figures"
  for _ in $(seq 1 "$runs"); do
    rm -rf "$out" && mkdir -p "$out"
    sync
    io_run "$program" "=$rec=$job=$out/=" || continue
    {
      echo "read $rchar"
      echo "wall $secs"
      awk -F: '/User time/ { print "user", $2 } /System time/ { print "sys", $2 }' "$work/time.log"
    } >>"$work/figures"
    made=$(du -sb "$out" | cut -f1)
    rm -rf "$out" && mkdir -p "$out"
    floor "$job"
    echo "floor $secs" >>"$work/figures"
  done
  pick() { awk -v k="$1" '$1 == k { print $2 }' "$work/figures" | median; }
  # Each call's result ends one line: the call's own, or its resumption's.
  preads=- futexes=- pread_bytes=0
  if command -v strace >/dev/null; then
    rm -rf "$out" && mkdir -p "$out"
    if strace -f -e trace=pread64,futex -o "$work/strace.log" "$program" "=$rec=$job=$out/=" >/dev/null 2>&1; then
      preads=$(grep -c 'pread64(' "$work/strace.log" || true)
      futexes=$(grep -c 'futex(' "$work/strace.log" || true)
      pread_bytes=$(awk '/pread64/ && match($0, /= [0-9]+$/) { b += substr($0, RSTART + 2) } END { print b + 0 }' \
        "$work/strace.log")
    fi
  fi
  read_mb=$(pick read) wall=$(pick wall) floor_s=$(pick floor)
  awk -v n="$job" -v r="$read_mb" -v pb="$pread_bytes" -v b="$rec_bytes" -v w="$wall" -v u="$(pick user)" \
    -v s="$(pick sys)" -v f="$floor_s" -v p="$preads" -v x="$futexes" -v m="$made" 'BEGIN {
      printf "%-10s %8.1f %8.1f %6.2f %8.3f %8.3f %8.3f %8.3f %6.2f %7s %7s %9.1f\n", n, r / 1048576, pb / 1048576,
        pb / b, w, u, s, f, (f > 0 ? w / f : 0), p, x, m / 1048576 }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
