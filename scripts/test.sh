#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the benchmarks.
# Fails when something that should have run did not.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_packages
# Benchmark binaries are relinked each run, so one left from an older tree
# cannot stand in for a benchmark that no longer builds.
rm -f "$top"/build/bin/bench_*
build_test

fail() { echo "test.sh: $*" >&2; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$top/build/sanitize"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --output-on-failure -j "$jobs" --timeout 120 --no-tests=error | tee "$log"
# A skipped test is a test that did not run, and fails the run; only the
# real print server may be missing from a machine, and that test says why.
skipped=$(sed -n '/tests did not run:/,$p' "$log" | grep -E '^[[:space:]]*[0-9]+ - ' || true)
unexpected=$(grep -v -E ' - (QlprintCups|PrintRoadCups)\.[A-Za-z]+ \(Skipped\)' <<<"$skipped" || true)
if [ -n "$unexpected" ]; then
  fail "some tests did not run (listed above)"
fi
# Why each allowed skip skipped: the line after the test's own "Skipped".
skip_reasons=$(grep -h -A1 ': Skipped$' Testing/Temporary/LastTest.log 2>/dev/null |
  grep -v -e ': Skipped$' -e '^--$' | sort -u || true)

# Both test binaries must have contributed tests; a missing source glob or
# an option left off would otherwise pass with fewer tests.
listing=$(ctest --show-only=json-v1)
for t in unit_tests e2e_tests qlprint_tests; do
  grep -q "/bin/$t\"" <<<"$listing" || fail "no tests from $t were run"
done

# Every benchmark source has its binary, and each runs to the end and prints
# its figures. Benchmarks do not judge the figures themselves.
for src in "$top"/bench/*.cpp; do
  name=$(basename "$src" .cpp)
  b="$top/build/bin/$name"
  [ -x "$b" ] || fail "benchmark $name was not built"
  echo "== $name"
  "$b" --benchmark_min_time=0.05 | tee "$log" || fail "benchmark $name exited with status ${PIPESTATUS[0]}"
  if grep -q 'ERROR OCCURRED' "$log"; then
    fail "benchmark $name reported an error"
  fi
  grep -Eq '^BM_[^ ]+ +[0-9.]+ (ns|us|ms|s) ' "$log" || fail "benchmark $name printed no figures"
done

# The Debian package, made as the README says and checked: lintian, its
# fields and files, its dependencies and programs, the same bytes from a
# second build of the commit.
echo "== package"
bash "$top/scripts/package.sh" --check

if [ -n "$skipped" ]; then
  echo "== skipped tests"
  echo "$skipped"
  [ -z "$skip_reasons" ] || echo "$skip_reasons"
fi
