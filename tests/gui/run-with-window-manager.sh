#!/usr/bin/env bash
# Runs a GUI test binary on the current X display with openbox managing the
# windows, so stacking, focus and placement behave as on a desktop.
set -u
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# Wait until the window manager has claimed the screen (at most 5 s).
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
