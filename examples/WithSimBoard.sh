#!/bin/sh
# Runs an example against a simulated board of its own: starts simboard on COM<n> in a
# private link folder, waits until it has registered, runs EXAMPLE <n> <folder>, and stops
# the board. Usage: WithSimBoard.sh SIMBOARD EXAMPLE
set -eu
simboard=$1
example=$2
folder=$(mktemp -d)
board=
cleanup() {
  if [ -n "$board" ]; then kill "$board" 2>/dev/null || true; fi
  rm -rf "$folder"
}
trap cleanup EXIT
"$simboard" --com 9 --link-folder "$folder" --timeout 30 > "$folder/board.log" 2>&1 &
board=$!
tries=0
until grep -q "simboard: COM9 on " "$folder/board.log"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$board" 2>/dev/null; then
    echo "the simulated board did not start:" >&2
    cat "$folder/board.log" >&2
    exit 1
  fi
  sleep 0.1
done
"$example" 9 "$folder"
