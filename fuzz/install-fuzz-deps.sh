#!/usr/bin/env bash
# Installs what the libFuzzer targets need (clang and its sanitizer and
# libFuzzer runtimes) besides the build dependencies. scripts/test.sh runs it
# (CI builds the fuzz targets).
set -euo pipefail
exec bash "$(dirname "$0")/../scripts/install-deps.sh" clang libclang-rt-14-dev
