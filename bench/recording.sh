# Sourced by the bench scripts: bench_recording MAKE_RECORDING PATH SIZE_MB
# writes a synthetic recording of about SIZE_MB (16 continuous channels at
# 44 kHz) to PATH and sets rec_seconds to its length.
rec_seconds=0
bench_recording() {
  local probe="$2.probe.map" per_second
  # Bytes per second of recording, from a short one.
  "$1" "$probe" --channels 16 --seconds 2 --rate-khz 44 >/dev/null
  per_second=$(( $(stat -c %s "$probe") / 2 ))
  rm -f "$probe"
  rec_seconds=$(( $3 * 1048576 / per_second ))
  (( rec_seconds > 0 )) || rec_seconds=1
  "$1" "$2" --channels 16 --seconds "$rec_seconds" --rate-khz 44 >/dev/null
}
