#!/usr/bin/env bash
# What putting every output on the disk before it takes its name costs, as a
# user meets it: whole runs of the program against the floor of writing as
# many bytes to the same disk and waiting for them to reach it (dd
# conv=fdatasync), measured in the same run right after each job. Jobs, on a
# synthetic recording of SIZE_MB (16 continuous channels at 44 kHz):
#   text       sorvale =REC=Text=OUT=        (text and stream files)
#   binmatrix  sorvale =REC=BinMatrix=OUT=   (the binary matrix)
#   folder     sorvale FOLDER/               (post-processing: RMS detection on
#                                              every channel, map and Plexon files)
# Each job runs RUNS times; each run is followed by its floor. Printed per job:
# the medians of wall and CPU (user + system) seconds of the job and of its
# floor, the median of the runs' wall ratios job/floor, and the bytes written.
# The load average is printed before and after.
#   bench/durability_bench.sh [SIZE_MB] [RUNS]      (default 150 MB, 5 runs)
# SORVALE_PROGRAM_BEFORE names another program (a build that does not sync,
# say) timed in turn with this build's on the same jobs; its medians and the
# median of the ratios this/before are printed too. SORVALE_BUILD_DIR picks the
# build folder (default build/), SORVALE_BENCH_JOBS a subset of the jobs,
# TMPDIR the disk.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-150}
runs=${2:-5}
build=${SORVALE_BUILD_DIR:-$root/build}
program="$build/sorvale"
before=${SORVALE_PROGRAM_BEFORE:-}
jobs=${SORVALE_BENCH_JOBS:-text binmatrix folder}
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvale-durability-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

command -v /usr/bin/time >/dev/null || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
cmake --build "$build" --target sorvale sorvale_make_recording sorvale_folder_run_workspace >/dev/null
. "$root/bench/recording.sh"
mkdir -p "$work/in"
rec="$work/in/bench.map"
bench_recording "$build/examples/sorvale_make_recording" "$rec" "$size_mb"
out="$work/out"
home="$work/home"
mkdir -p "$home"
export SORVALE_HOME="$home"
"$build/bench/sorvale_folder_run_workspace" "$home" "$out" 16
cp "$home/Sorvale.ini" "$work/settings.ini"

. "$root/bench/timed.sh"

echo "recording: $(stat -c %s "$rec") bytes, $rec_seconds s; disk: $(df --output=source,fstype "$work" | tail -n 1)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# run_job PROGRAM JOB: one whole run into a fresh output folder; secs and cpu
# set, bytes the size of what it made.
bytes=0
run_job() {
  rm -rf "$out"
  mkdir -p "$out"
  cp "$work/settings.ini" "$home/Sorvale.ini"
  case "$2" in
    text) timed "$1" "=$rec=Text=$out=" ;;
    binmatrix) timed "$1" "=$rec=BinMatrix=$out=" ;;
    folder) timed env -u DISPLAY -u WAYLAND_DISPLAY "$1" "$work/in/" ;;
  esac
  bytes=$(du -sb "$out" | cut -f1)
}

floor() {  # bytes
  timed dd if=/dev/zero of="$work/floor" bs=1M count=$(( ($1 + 1048575) / 1048576 )) conv=fdatasync status=none
  rm -f "$work/floor"
}

median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }

for job in $jobs; do
  : >"$work/figures"
  for _ in $(seq 1 "$runs"); do
    run_job "$program" "$job"
    echo "wall $secs" >>"$work/figures"
    echo "cpu $cpu" >>"$work/figures"
    job_secs=$secs
    made=$bytes
    floor "$made"
    echo "floor_wall $secs" >>"$work/figures"
    echo "floor_cpu $cpu" >>"$work/figures"
    echo "ratio $(ratio "$job_secs" "$secs")" >>"$work/figures"
    if [ -n "$before" ]; then
      run_job "$before" "$job"
      echo "before_wall $secs" >>"$work/figures"
      echo "before_cpu $cpu" >>"$work/figures"
      echo "vs_before $(ratio "$job_secs" "$secs")" >>"$work/figures"
    fi
  done
  m() { awk -v k="$1" '$1 == k { print $2 }' "$work/figures" | median; }
  printf '%-9s %6.0f MB  wall %7.2f s  CPU %7.2f s | dd conv=fdatasync wall %6.2f s  CPU %5.2f s | ratio %5.2fx\n' \
    "$job" "$(awk -v b="$made" 'BEGIN { print b / 1048576 }')" "$(m wall)" "$(m cpu)" "$(m floor_wall)" \
    "$(m floor_cpu)" "$(m ratio)"
  if [ -n "$before" ]; then
    printf '%-9s before: wall %7.2f s  CPU %7.2f s | this/before %5.2fx\n' "" "$(m before_wall)" "$(m before_cpu)" \
      "$(m vs_before)"
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
