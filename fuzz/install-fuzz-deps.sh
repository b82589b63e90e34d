#!/usr/bin/env bash
# Installs what the libFuzzer targets need (clang and its sanitizer and
# libFuzzer runtimes) besides the build dependencies. Not part of CI.
set -euo pipefail
exec bash "$(dirname "$0")/../scripts/install-deps.sh" clang libclang-rt-14-dev
