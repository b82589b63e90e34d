#!/usr/bin/env bash
# Times the MATLAB import of a .mat file of MEGABYTES of samples (doubles,
# 16 channels, written by scipy, MAT 5 without compression) against its
# floor measured in the same run: copying the .mat file (cp) plus writing
# the map file's bytes (dd). Prints time, floor, ratio, and the peak memory
# of the writer and of the reader process beside the samples' size.
#   bench/mat_import_bench.sh [MEGABYTES] [REPEATS]   (default 200 MB, 3 repeats)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-200}
repeats=${2:-3}
build=${SORVALE_BUILD_DIR:-$root/build}
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvale-import-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target sorvale_mat_import_bench >/dev/null

mat="$work/in.mat"
/usr/bin/python3 - "$mat" "$megabytes" <<'PY'
import sys, numpy as np, scipy.io as sio
samples = int(sys.argv[2]) * 1048576 // 8 // 16
rng = np.random.default_rng(1)
data = rng.integers(-30000, 30000, size=16 * samples).astype(np.float64).reshape(1, -1)
sio.savemat(sys.argv[1], {'ch_name': np.array(['ch%02d' % i for i in range(16)]),
                          'sizes': np.full((16, 1), float(samples)), 'data': data,
                          'samplingrate': np.full((16, 1), 44.0), 'starttime': np.zeros((16, 1))})
PY
data_mb=$(awk -v m="$megabytes" 'BEGIN { printf "%.1f", m }')

now() { date +%s.%N; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }
best=1e9 floor=1e9 writer=0 reader=0
for _ in $(seq "$repeats"); do
  rm -f "$work/out.map" "$work/copy.mat" "$work/floor.map"
  sync
  read -r secs w r < <("$build/bench/sorvale_mat_import_bench" "$mat" "$work/out.map")
  best=$(min "$best" "$secs")
  writer=$w reader=$r
  map_bytes=$(stat -c %s "$work/out.map")
  sync
  start=$(now)
  cp "$mat" "$work/copy.mat"
  dd if=/dev/zero of="$work/floor.map" bs=1M count=$(((map_bytes + 1048575) / 1048576)) status=none
  end=$(now)
  floor=$(min "$floor" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v t="$best" -v f="$floor" -v w="$writer" -v r="$reader" -v d="$data_mb" 'BEGIN {
  printf "import %.3f s, floor (cp + dd) %.3f s, ratio %.1fx\n", t, f, t / f
  printf "peak memory: writer %.1f MB, reader %.1f MB, together %.1f MB (samples %.1f MB, goal %.1f MB)\n",
         w, r, w + r, d, d + 64 }'
