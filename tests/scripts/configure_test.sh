#!/usr/bin/env bash
# Each build script gets the options it asks for, whichever configured the
# tree before it (the CMake cache keeps options between configures), and a
# benchmark-only tree leaves out the benchmark that needs the test harness.
# Configures scratch trees only; builds nothing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/setup.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dir=$scratch/build
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect STEP NAME=VALUE...: the cache holds each QLABELS_NAME as VALUE,
# and BUILD_TYPE is CMAKE_BUILD_TYPE.
expect() {
  local step=$1 pair name want got; shift
  for pair in "$@"; do
    name=QLABELS_${pair%=*}
    [ "$name" != QLABELS_BUILD_TYPE ] || name=CMAKE_BUILD_TYPE
    want=${pair#*=}
    got=$(sed -n "s/^$name:[A-Z]*=//p" "$dir/CMakeCache.txt")
    [ "$got" = "$want" ] || fail "after $step: $name is '$got', want $want"
  done
}

start="TESTS=OFF BENCH=OFF WERROR=OFF SANITIZE=OFF BUILD_TYPE=RelWithDebInfo"
# The test tree builds everything as the package is optimised, warnings as
# errors.
tests="TESTS=ON BENCH=ON WERROR=ON SANITIZE=OFF BUILD_TYPE=Release"
sanitize="TESTS=ON BENCH=OFF WERROR=ON SANITIZE=ON BUILD_TYPE=RelWithDebInfo"

# Each command builds a tree of its own, so one never rebuilds another's.
trees=$(printf '%s\n' "$start_tree" "$test_tree" "$sanitize_tree" "$clang_tree" "$top/build/release")
[ "$(sort -u <<<"$trees" | wc -l)" -eq 5 ] || fail "the trees are not apart: $trees"

# start, then test, then start again: both orders on one tree.
configure_tree "$dir" "${start_options[@]}" >/dev/null 2>&1
expect "start" $start
configure_tree "$dir" "${test_options[@]}" >/dev/null 2>&1
expect "start, test" $tests
configure_tree "$dir" "${sanitize_options[@]}" >/dev/null 2>&1
expect "test, sanitize" $sanitize
configure_tree "$dir" "${start_options[@]}" >/dev/null 2>&1
expect "sanitize, start" $start

# Benchmarks without tests: the harness is not built, so neither is the
# benchmark that drives the real program through it.
if configure_tree "$dir" "${start_options[@]}" -DQLABELS_TESTS=OFF -DQLABELS_BENCH=ON >"$scratch/log" 2>&1; then
  targets=$(cmake --build "$dir" --target help)
  grep -qx '\.\.\. bench_render' <<<"$targets" || fail "bench_render is not a target without tests"
  grep -qx '\.\.\. bench_terminal' <<<"$targets" && fail "bench_terminal is a target without tests"
  grep -qx '\.\.\. e2e_harness' <<<"$targets" && fail "e2e_harness is a target without tests"
else
  cat "$scratch/log" >&2
  fail "benchmarks without tests do not configure"
fi

[ "$failures" -eq 0 ] || exit 1
echo "configure: all steps hold"
