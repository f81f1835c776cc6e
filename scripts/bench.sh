#!/usr/bin/env bash
# Builds and runs the benchmarks, ours against the anchor libraries on the same input.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
mkdir -p build
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCROSS_BUILD_TESTS=OFF -DCROSS_BUILD_APP=OFF \
  -DCROSS_BUILD_BENCH=ON > build/bench.configure.log 2>&1 || { cat build/bench.configure.log; exit 1; }
cmake --build build/bench -j "$(nproc)"
for b in build/bench/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b") =="
  "$b" "$@"
done
