#!/usr/bin/env bash
# Cross-builds the utility and geometry kernels, their tests and the serial link's core for
# 64-bit Windows with MinGW-w64, and runs them under Wine: the kernel tests as they are, and
# the Windows serial link against a pseudo-terminal that the Wine prefix maps as COM42
# (tests/win). Installs what it needs (Debian packages).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh wine

dir=build/win
jobs=$(nproc)
mkdir -p build
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCROSS_KERNELS_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$dir.configure.log" 2>&1 \
  || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs"

# A prefix of the build's own, so that nothing of the user's Wine set-up is touched. The
# prefix is made once before the tests start, so that parallel tests do not race to create
# it. One Wine server serves every test and is stopped at the end. It runs in the
# foreground of this script's session rather than as a daemon of its own: a daemon is a
# session leader, the serial test's pseudo-terminal would become its controlling terminal,
# and the test's hang-up would send it SIGHUP (on which it dumps its object tables).
wine=$(sed -n 's/^CROSS_WINE:FILEPATH=//p' "$dir/CMakeCache.txt")
wineserver=$(dirname "$wine")/wineserver
export WINEPREFIX=$PWD/$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[[ -d "$WINEPREFIX/drive_c" ]] || "$wine" wineboot --init > "$dir.wineboot.log" 2>&1
timeout 30 "$wineserver" -w || "$wineserver" -k || true  # the server of wineboot, or of a stopped run
"$wineserver" -f -p > "$dir.wineserver.log" 2>&1 &
server=$!
trap '"$wineserver" -k 2>/dev/null || true; wait $server 2>/dev/null || true' EXIT
# Wait for its socket, so that no Wine program starts a daemon of its own meanwhile.
server_dir=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
for _ in $(seq 100); do compgen -G "/tmp/*wine*/$server_dir/socket" > /dev/null && break; sleep 0.1; done
# The first program of a Wine session starts the prefix's services, which keep that
# program's standard output and error: start them here, so that they hold the server's log
# and not the pipe of a test (ctest would wait for that pipe to close).
"$wine" cmd /c exit >> "$dir.wineserver.log" 2>&1
# The serial test (about ten seconds, mostly time-outs it waits out) starts first, so that
# the kernel tests run beside it.
(cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
