#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the benchmarks.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

build_tree "$top/build" -DQLABELS_WERROR=ON
build_tree "$top/build/sanitize" -DQLABELS_SANITIZE=ON -DQLABELS_WERROR=ON -DQLABELS_BENCH=OFF

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$top/build/sanitize"
ctest --output-on-failure -j "$jobs" --timeout 120

# Benchmarks print their figures; they do not judge.
for b in "$top"/build/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.05 || echo "benchmark $(basename "$b") failed"
done
