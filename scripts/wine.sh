#!/usr/bin/env bash
# Cross-builds the utility and geometry kernels and their tests for 64-bit Windows with
# MinGW-w64, and runs them under Wine. Installs what it needs (Debian packages).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh wine

dir=build/win
mkdir -p build
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCROSS_KERNELS_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$dir.configure.log" 2>&1 \
  || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$(nproc)"

# A prefix of the build's own, so that nothing of the user's Wine set-up is touched.
# The prefix is made once before the tests start, so that parallel tests do not race to
# create it; the Wine server is stopped at the end.
wine=$(sed -n 's/^CROSS_WINE:FILEPATH=//p' "$dir/CMakeCache.txt")
export WINEPREFIX=$PWD/$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[[ -d "$WINEPREFIX/drive_c" ]] || "$wine" wineboot --init > "$dir.wineboot.log" 2>&1
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null || true' EXIT
(cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
