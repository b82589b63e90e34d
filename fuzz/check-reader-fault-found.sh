#!/usr/bin/env bash
# Shows that a fault in the code that reads a MAT 7.3 file is a finding of
# mat_import_fuzz, with its stack: the target runs once on a MAT 7.3 file
# whose reads of the HDF5 superblock (its bytes from 512 on, past the MAT
# header) crash, as a fault of the reader would. The target must fail and
# report the crash; a fault that only ends a helper process would pass
# unseen.
#   fuzz/check-reader-fault-found.sh BINARY MAT73-FILE READ-FAILURE-LIBRARY
set -uo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 BINARY MAT73-FILE READ-FAILURE-LIBRARY" >&2
  exit 2
fi
binary=$1 input=$2 library=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/reader-fault.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The target copies its input to import.mat in a work folder of its own.
LD_PRELOAD=$library ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" \
  SORVALE_FAIL_READS_OF=/import.mat SORVALE_FAIL_READS_FROM=512 SORVALE_FAIL_READS_TO=520 \
  SORVALE_FAIL_READS_CRASH=1 "$binary" -artifact_prefix="$work/" "$input" >"$work/log" 2>&1
status=$?
if [ $status -eq 0 ] || ! grep -q -e 'SEGV' -e 'deadly signal' "$work/log"; then
  echo "the crash in the reader was not found (exit status $status):" >&2
  cat "$work/log" >&2
  exit 1
fi
echo "found, exit status $status:"
grep -m 20 -e 'ERROR' -e '#[0-9]' "$work/log"
exit 0
