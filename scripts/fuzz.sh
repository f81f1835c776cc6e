#!/usr/bin/env bash
# A real fuzzing session with libFuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer).
# Usage: scripts/fuzz.sh [TARGET] [SECONDS]
#   TARGET   a name of tests/fuzz/<TARGET>.cpp, or "all" (the default): every target in turn
#   SECONDS  time per target (default 60)
# The targets are built in build/fuzz. Each session starts from the seeds in tests/fuzz/<TARGET>/
# and keeps the inputs that reach new code in build/fuzz/corpus/<TARGET>/ (a working corpus,
# never committed). A failing input is written to build/fuzz/findings/<TARGET>/ (crash-*,
# leak-*, timeout-*, oom-*) and the session stops there: reproduce it with
#   build/fuzz/tests/fuzz/fuzz_<TARGET> build/fuzz/findings/<TARGET>/crash-...
# then mend the fault and copy the input into tests/fuzz/<TARGET>/, so that the ordinary
# test fuzz.<TARGET> replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh fuzz

target=${1:-all}
seconds=${2:-60}
mapfile -t all < <(cd tests/fuzz && ls ./*.cpp | sed -e 's|^\./||' -e 's|\.cpp$||' | grep -v '^FuzzReplayMain$')
if [[ $target == all ]]; then
  targets=("${all[@]}")
elif [[ -f tests/fuzz/$target.cpp ]]; then
  targets=("$target")
else
  echo "unknown target '$target'; one of: ${all[*]}" >&2
  exit 2
fi

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCROSS_FUZZ=ON \
  > build/fuzz.configure.log 2>&1 || { cat build/fuzz.configure.log; exit 1; }
cmake --build build/fuzz -j "${JOBS:-6}" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
status=0
for t in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$t findings=build/fuzz/findings/$t
  mkdir -p "$corpus" "$findings"
  echo "== $t: ${seconds} s; new inputs in $corpus, failures in $findings =="
  build/fuzz/tests/fuzz/fuzz_"$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "tests/fuzz/$t" || status=1
done
if ((status)); then
  echo "findings: see build/fuzz/findings/; add each failing input to tests/fuzz/<TARGET>/ once mended" >&2
fi
exit $status
