#!/usr/bin/env bash
# Installs what is needed, builds the program and runs its main job: the demo
# recording converted to text and to MATLAB, without a window, into demo-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${SORVALE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target sorvale
out="$PWD/demo-out"
mkdir -p "$out"
export SORVALE_HOME=${SORVALE_HOME:-$PWD/demo-out/home}
"$build/sorvale" "=$PWD/examples/demo.map=Text=$out="
"$build/sorvale" "=$PWD/examples/demo.map=Matlab=$out="
echo "Outputs in $out:"
ls -l "$out"
