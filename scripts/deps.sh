#!/usr/bin/env bash
# Installs the Debian packages that the build needs, when they are missing.
# Usage: scripts/deps.sh [bench|wine]   (bench adds OpenCV for the benchmarks; wine adds
# MinGW-w64 and Wine for the Windows cross-build)
set -euo pipefail

packages=(cmake ninja-build g++ ccache pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
          libbenchmark-dev libboost-dev libtbb-dev libhwy-dev fonts-dejavu-core)
if [[ "${1:-}" == bench ]]; then
  packages+=(libopencv-core-dev libopencv-imgproc-dev libpolyclipping-dev)
fi
if [[ "${1:-}" == wine ]]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64 googletest)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
