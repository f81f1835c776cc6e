#!/usr/bin/env bash
# Builds and starts the controller. When no real board is attached (no ttyACM, ttyUSB or
# rfcomm device), it first starts the simulated board, registered as COM400 (or
# COM$SIMBOARD_COM).
#
# On a machine without a display (or with --tour) the controller runs offscreen and drives
# a short tour against that simulated board, or against the port given with --port N
# (never any other): discover, connect, switch a pin, move the track bar, request the
# analog inputs, receive the replies, pick a colour on the wheel, unplug the simulated
# board and wait for the automatic reconnect. It saves a screenshot of each tab, status
# bar included, at the portrait design size (375 x 530) and at the desktop size
# (803 x 513) into ./screenshots (or $SCREENSHOTS), and exits with the tour's result.
#
# Usage: scripts/run.sh [--tour] [--port N]   (JOBS=n limits the parallel build;
# SIMBOARD_COM=n registers the simulated board under another number)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh
mkdir -p build
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCROSS_BUILD_TESTS=OFF > build/app.configure.log 2>&1 \
  || { cat build/app.configure.log; exit 1; }
cmake --build build/app -j "${JOBS:-$(nproc)}" --target CrossController simboard

tour=0
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then tour=1; fi
args=()
explicit_port=0
for a in "$@"; do
  case "$a" in
    --tour) tour=1 ;;
    --port|--port=*) explicit_port=1; args+=("$a") ;;
    *) args+=("$a") ;;
  esac
done

real_board=0
for dev in /dev/ttyACM* /dev/ttyUSB* /dev/rfcomm*; do
  if [[ -e "$dev" ]]; then real_board=1; break; fi
done

board_pid=""
board_log=$root/build/simboard.log
port_args=()
stop_board() {
  if [[ -n "$board_pid" ]]; then
    kill "$board_pid" 2>/dev/null || true
    wait "$board_pid" 2>/dev/null || true
    board_pid=""
  fi
}
trap stop_board EXIT

if ((real_board == 0)); then
  com=${SIMBOARD_COM:-400}
  build/app/tools/simboard --com "$com" > "$board_log" 2>&1 &
  board_pid=$!
  # The board prints one line once it has registered its port.
  started=0
  for _ in $(seq 1 50); do
    if grep -q "^simboard: COM$com on " "$board_log" 2>/dev/null; then started=1; break; fi
    if ! kill -0 "$board_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if ((started == 0)); then
    cat "$board_log"
    board_pid=""
    if grep -q "still held by a simulated board" "$board_log"; then
      echo "COM$com belongs to a simulated board left from an earlier run (named above): stop it, or start"
      echo "this one under another number: SIMBOARD_COM=401 bash scripts/run.sh"
    else
      echo "the simulated board did not start"
    fi
    exit 1
  fi
  echo "$(head -n1 "$board_log")"
  if ((explicit_port == 0)); then port_args=(--port "$com"); fi
else
  echo "a board is attached; not starting the simulated one"
fi

status=0
if ((tour == 1)); then
  shots=${SCREENSHOTS:-$root/screenshots}
  if ((real_board == 1 && explicit_port == 0)); then
    echo "the tour runs only against the simulated board or a port named with --port N; none given"
    exit 2
  fi
  QT_QPA_PLATFORM=offscreen build/app/app/CrossController --tour --screenshots "$shots" "${port_args[@]}" "${args[@]}" || status=$?
  if [[ -n "$board_pid" ]]; then
    echo "-- what the simulated board received --"
    tail -n +2 "$board_log" | head -n 80
  fi
  if ((status == 0)); then
    echo "screenshots of every tab, portrait and desktop: $shots"
  else
    echo "the tour failed (status $status)"
  fi
else
  build/app/app/CrossController "${args[@]}" || status=$?
fi
exit "$status"
