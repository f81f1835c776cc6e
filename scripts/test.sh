#!/usr/bin/env bash
# Builds and runs every test, twice: a normal build, then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (any report fails the run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

mkdir -p build
echo "== tests =="
run_suite build/tests -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== vector kernels built for the scalar target only =="
simd_tests=(test_RastLib_RastSimdTest test_Math2dLib_M2dSimdTest test_RastLib_RastRowBandTest test_Math2dLib_M2dBatchTest)
cmake -S . -B build/scalar -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCROSS_BUILD_APP=OFF -DCROSS_SIMD_SCALAR_ONLY=ON \
  > build/scalar.configure.log 2>&1 || { cat build/scalar.configure.log; exit 1; }
cmake --build build/scalar -j "$jobs" --target "${simd_tests[@]}"
for t in "${simd_tests[@]}"; do QT_QPA_PLATFORM=offscreen "build/scalar/tests/$t"; done

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCROSS_SANITIZE=ON
