# Sourced by the bench scripts: timed CMD... runs a command once under GNU
# time in the folder $work and sets secs (wall), cpu (user + system) and
# peak_mb. Its output goes to $work/stdout.log and $work/stderr.log.
secs=0 cpu=0 peak_mb=0
timed() {
  local log="$work/time.log" start end
  sync
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$log" "$@" >"$work/stdout.log" 2>"$work/stderr.log" || {
    echo "  failed ($*): $(tail -n 3 "$work/stderr.log")" >&2
    return 1
  }
  end=$(date +%s.%N)
  secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  cpu=$(awk -F: '/User time|System time/ { s += $2 } END { printf "%.3f", s }' "$log")
  peak_mb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); printf "%.1f", $2 / 1024 }' "$log")
}
