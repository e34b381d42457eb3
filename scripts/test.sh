#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the unit tests of a clang
# build, the benchmarks, then the Debian package and its checks. Fails when
# something that should have run did not; ends with a summary.
set -Eeuo pipefail
# A step that fails says where, once (not again from each subshell).
trap 'status=$?; [ "$BASHPID" != "$$" ] ||
  echo "test.sh: stopped: line $LINENO failed (status $status)" >&2' ERR
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
# Every package any step needs, asked for at once.
install_packages "${packages[@]}" "${test_packages[@]}" "${package_packages[@]}" \
  "${check_packages[@]}"
# Benchmark binaries are relinked each run, so one left from an older tree
# cannot stand in for a benchmark that no longer builds.
rm -f "$top"/build/bin/bench_*
started=$SECONDS
build_test
built=$((SECONDS - started))

fail() { echo "test.sh: $*" >&2; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# The tests' own timeouts are set beside them (CMakeLists.txt); this one
# is for a test that sets none.
cd "$top/build/sanitize"
ctest --output-on-failure -j "$jobs" --timeout 120 --no-tests=error | tee "$log"
passed=$(sed -n 's/^[0-9]*% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")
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
# The slowest tests, for the summary (awk reads to the end: a reader that
# stopped early would fail the pipe).
slowest=$(grep -E '^ *[0-9]+/[0-9]+ Test +#' "$log" |
  sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 s  \1/' | sort -rn | awk 'NR <= 3')

# Every test binary must have contributed tests; a missing source glob or
# an option left off would otherwise pass with fewer tests.
listing=$(ctest --show-only=json-v1)
for t in unit_tests e2e_tests qlprint_tests; do
  grep -q "/bin/$t\"" <<<"$listing" || fail "no tests from $t were run"
done

# The clang build's unit tests and qlprint's own (those that need no print
# server, which the run above has had).
echo "== clang"
cd "$top/build/clang"
ctest -j "$jobs" --timeout 120 --no-tests=error -L '^(unit|qlprint)$' -E '^QlprintCups\.' >"$log" ||
  { cat "$log"; fail "the clang build's tests failed"; }
clang_passed=$(sed -n 's/^[0-9]*% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log")
[ -n "$clang_passed" ] || { cat "$log"; fail "the clang build ran no tests"; }
echo "$clang_passed tests passed"

# Every benchmark source has its binary, and each runs to the end and prints
# its figures. Benchmarks do not judge the figures themselves.
benchmarks=0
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
  benchmarks=$((benchmarks + 1))
done

# The Debian package, made as the README says and checked: lintian, its
# fields and files, its dependencies and programs, the same bytes from a
# second build of the commit.
echo "== package"
bash "$top/scripts/package.sh" --check | tee "$log"
package=$(grep -m1 '\.deb$' "$log" || true)

echo "== summary"
echo "built: the programs and benchmarks, the tests under the sanitizers, everything with clang" \
  "(warnings as errors), in $((built / 60)) min $((built % 60)) s"
echo "tests: ${passed:-all} passed under AddressSanitizer and UndefinedBehaviorSanitizer;" \
  "$clang_passed of the clang build passed"
echo "slowest:"
sed 's/^/  /' <<<"$slowest"
echo "benchmarks: $benchmarks run"
echo "package: $(basename "${package:-qlabels.deb}") made and checked (lintian, fields, files," \
  "programs$(grep -q '^reproducible:' "$log" && echo ", the same bytes built twice"))"
if [ -n "$skipped" ]; then
  echo "skipped:"
  sed 's/^/  /' <<<"$skipped"
  [ -z "$skip_reasons" ] || sed 's/^/    /' <<<"$skip_reasons"
fi
echo "test.sh: everything passed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
