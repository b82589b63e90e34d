#!/usr/bin/env bash
# Times the MATLAB conversion of a generated recording (16 continuous
# channels at 44 kHz) against its floor measured in the same run: copying the
# recording (cp) plus matio writing the same variables, already in memory, to
# a compressed MAT 5 file. Prints time, floor, ratio, and peak memory beside
# the exported data. With several repeats the job and each part of the floor
# keep their fastest run (the machine may be busy); the load is printed.
#   bench/matlab_bench.sh [MEGABYTES] [REPEATS]   (default 200 MB, 3 repeats)
# SORVALE_PROGRAM times another program (an older build, say).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-200}
repeats=${2:-3}
build=${SORVALE_BUILD_DIR:-$root/build}
program=${SORVALE_PROGRAM:-$build/sorvale}
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvale-matlab-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

command -v /usr/bin/time >/dev/null || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
cmake --build "$build" --target sorvale sorvale_make_recording >/dev/null

# The floor's writer: reads every variable of a .mat file, then times matio
# writing them all again (zlib, as the program writes).
cat > "$work/matio_write.c" <<'C'
#include <matio.h>
#include <stdio.h>
#include <time.h>
int main(int argc, char** argv) {
  mat_t* in = Mat_Open(argv[1], MAT_ACC_RDONLY);
  if (!in) return 1;
  matvar_t* vars[4096];
  int n = 0;
  size_t bytes = 0;
  matvar_t* v;
  while (n < 4096 && (v = Mat_VarReadNext(in)) != NULL) {
    bytes += v->nbytes;
    vars[n++] = v;
  }
  Mat_Close(in);
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  mat_t* out = Mat_CreateVer(argv[2], NULL, MAT_FT_MAT5);
  for (int i = 0; i < n; ++i) Mat_VarWrite(out, vars[i], MAT_COMPRESSION_ZLIB);
  Mat_Close(out);
  clock_gettime(CLOCK_MONOTONIC, &b);
  printf("%.3f %zu\n", (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9, bytes);
  for (int i = 0; i < n; ++i) Mat_VarFree(vars[i]);
  return 0;
}
C
cc -O2 "$work/matio_write.c" -o "$work/matio_write" $(pkg-config --cflags --libs matio)

# About 1.48 MB per second of recording at 16 x 44 kHz.
seconds=$(awk -v m="$megabytes" 'BEGIN { printf "%.1f", m * 1048576 / 1478144 }')
rec="$work/bench.map"
"$build/examples/sorvale_make_recording" "$rec" --channels 16 --seconds "$seconds" --rate-khz 44 >/dev/null
size=$(stat -c %s "$rec")

now() { date +%s.%N; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }
export SORVALE_HOME="$work/home"
mkdir -p "$work/out"
copy=999999 elapsed=999999 matio=999999 peak=0 data=0
for ((i = 0; i < repeats; ++i)); do
  sync
  start=$(now); cp "$rec" "$work/copy.map"; sync
  copy=$(min "$copy" "$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')")
  rm -f "$work/copy.map"

  rm -f "$work/out/bench.mat"
  start=$(now)
  /usr/bin/time -v -o "$work/time.log" "$program" "=$rec=Matlab=$work/out=" >/dev/null
  sync
  elapsed=$(min "$elapsed" "$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')")
  peak=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.log")

  read -r write data < <("$work/matio_write" "$work/out/bench.mat" "$work/floor.mat")
  matio=$(min "$matio" "$write")
  rm -f "$work/floor.mat"
done

awk -v size="$size" -v repeats="$repeats" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -v copy="$copy" \
    -v matio="$matio" -v t="$elapsed" -v peak="$peak" -v data="$data" \
    -v mat="$(stat -c %s "$work/out/bench.mat")" 'BEGIN {
  mb = 1048576
  floor = copy + matio
  printf "recording      %8.1f MB (16 channels, 44 kHz), fastest of %d, load %s\n", size / mb, repeats, load
  printf "Matlab         %8.2f s   output %.1f MB\n", t, mat / mb
  printf "floor          %8.2f s   (cp %.2f s + matio write %.2f s)\n", floor, copy, matio
  printf "ratio          %8.2f     (goal <= 1.2)\n", t / floor
  printf "peak memory    %8.1f MB  exported data %.1f MB, limit 1.1 x data + 16 MB = %.1f MB (%s)\n",
         peak / 1024, data / mb, (1.1 * data + 16 * mb) / mb, (peak * 1024 <= 1.1 * data + 16 * mb ? "within" : "over")
}'
