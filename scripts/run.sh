#!/usr/bin/env bash
# Builds and starts the controller.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
mkdir -p build
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCROSS_BUILD_TESTS=OFF > build/app.configure.log 2>&1 \
  || { cat build/app.configure.log; exit 1; }
cmake --build build/app -j "$(nproc)"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then export QT_QPA_PLATFORM=offscreen; fi
exec build/app/app/CrossController "$@"
