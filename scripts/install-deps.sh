#!/usr/bin/env bash
# Installs every build and test dependency on Debian 12. Idempotent: quiet and
# quick when everything is already present. Extra package names given as
# arguments are installed too (fuzz/install-fuzz-deps.sh uses this).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config lld
  libgtest-dev googletest
  libwxgtk3.2-dev libmatio-dev libhdf5-dev zlib1g-dev
  xvfb xauth openbox x11-utils
  python3 python3-scipy
  sox
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
