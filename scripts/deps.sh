#!/usr/bin/env bash
# Installs the Debian packages that the build needs, when they are missing.
# Usage: scripts/deps.sh [bench|wine|fuzz]   (OpenCV and Boost serve the tests' reference
# comparisons and the benchmarks; bench adds Clipper for the benchmarks; wine adds MinGW-w64
# and Wine for the Windows cross-build; fuzz adds clang and its libFuzzer and sanitizer
# runtimes for scripts/fuzz.sh)
set -euo pipefail

packages=(cmake ninja-build g++ ccache pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
          libbenchmark-dev libboost-dev libtbb-dev libhwy-dev fonts-dejavu-core libopencv-core-dev
          libopencv-imgproc-dev)
if [[ "${1:-}" == bench ]]; then
  packages+=(libpolyclipping-dev libgeos-dev libcgal-dev libgmp-dev libmpfr-dev)
fi
if [[ "${1:-}" == fuzz ]]; then
  packages+=(clang libclang-rt-dev)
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
