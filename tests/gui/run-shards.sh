#!/usr/bin/env bash
# run-shards.sh [--wm] FBDIR HOME PROGRAM: runs the GUI test PROGRAM split
# into shards that run at once (GoogleTest's sharding), one per core the run
# may use and at most 4 (SORVALE_GUI_SHARDS sets the number). Shard i has
# a virtual display of its own (with openbox managing it under --wm), keeps
# that display's screen file in FBDIR-i, its program folder in HOME-i and
# its output in HOME-i.log. Each shard's output is printed whole, one after
# the other; the status is the first failing shard's, 0 when every shard
# passed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
wm=()
if [ "${1:-}" = --wm ]; then
  wm=("$here/run-with-window-manager.sh")
  shift
fi
fbdir=$1 home=$2 program=$3

shards=${SORVALE_GUI_SHARDS:-$(nproc)}
[ "$shards" -gt 4 ] && [ -z "${SORVALE_GUI_SHARDS:-}" ] && shards=4
[ "$shards" -ge 1 ] || shards=1

# xvfb-run -a takes the first free display from its start number on; shards
# started at once would see the same one free, so each starts its search at a
# number of its own (spread by this run's process id for runs side by side).
first_display=$((100 + ($$ % 500) * 8))

pids=()
for ((i = 0; i < shards; i++)); do
  rm -rf "$fbdir-$i" "$home-$i"
  mkdir -p "$fbdir-$i" "$home-$i"
  SORVALE_XVFB_FBDIR="$fbdir-$i" SORVALE_HOME="$home-$i" GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
    xvfb-run -a -n $((first_display + i)) -s "-screen 0 1280x1024x24 -fbdir $fbdir-$i" "${wm[@]}" "$program" \
    >"$home-$i.log" 2>&1 &
  pids+=($!)
done

status=0
for ((i = 0; i < shards; i++)); do
  wait "${pids[$i]}"
  shard_status=$?
  echo "==== shard $((i + 1)) of $shards: status $shard_status"
  cat "$home-$i.log"
  [ "$status" -eq 0 ] && status=$shard_status
done
exit "$status"
