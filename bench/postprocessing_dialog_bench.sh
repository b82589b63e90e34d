#!/usr/bin/env bash
# Post-processing from the Post Processing dialog against whole headless
# `sorvale FOLDER/` processes, as a user meets both: builds what it needs,
# starts a virtual display with openbox managing the windows, and runs
# sorvale_postprocessing_dialog_bench there (see bench/PostProcessingDialogBench.cpp):
#   bench/postprocessing_dialog_bench.sh [SIZES_MB] [ROUNDS] [KINDS] [KEEP]
# (default 300 3 sines,spikes). Each round: three headless runs (the floor)
# and, between them, the program started with the display and Start pressed
# by keyboard in its dialog (Tab to it, Space), timed from the key press until
# the target folder's files are closed and stopped growing, the whole
# process's CPU; once with the results window closed and once open, or as
# SORVALE_BENCH_RESULTS says (closed, open). It prints the machine's
# load before and after, each round (wall, CPU, the worker's and the
# window's thread's CPU, page faults, context switches, migrations) and the
# medians (goal: closed 1.1x wall, 1.15x CPU; open 1.25x), how long a ping waited for the window and whether
# the outputs equal the floor's. Each program runs in a session of its own
# (SORVALE_BENCH_SAME_SESSION=1: in the bench's).
# Nothing is pinned, as a user runs it;
# SORVALE_BENCH_CPUS runs everything on those cores (taskset -c, e.g. 0-3).
# SORVALE_BUILD_DIR picks the build folder (default build/), SORVALE_PROGRAM
# another build's program, TMPDIR the disk.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SORVALE_BUILD_DIR:-$root/build}
cmake --build "$build" --target sorvale sorvale_window sorvale_make_recording \
  sorvale_postprocessing_dialog_bench >/dev/null
run=("$root/tests/gui/run-with-window-manager.sh" "$build/bench/sorvale_postprocessing_dialog_bench" "$@")
if [ -n "${SORVALE_BENCH_CPUS:-}" ]; then
  run=(taskset -c "$SORVALE_BENCH_CPUS" "${run[@]}")
  echo "cores: $SORVALE_BENCH_CPUS of $(nproc)"
fi
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); cores shared by session first (autogroup): $(cat /proc/sys/kernel/sched_autogroup_enabled 2>/dev/null || echo unknown)"
status=0
xvfb-run -a -s "-screen 0 1600x1200x24" "${run[@]}" || status=$?
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
