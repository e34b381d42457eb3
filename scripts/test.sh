#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the unit tests of a clang
# build, the benchmarks, then the Debian package and its checks. Says one
# line a stage, with its time; each stage's whole output goes to a log in
# build/logs/, named at the end. Fails when something that should have run
# did not; ends with a summary.
set -Eeuo pipefail
# A step that fails says where, once (not again from each subshell).
trap 'status=$?; [ "$BASHPID" != "$$" ] ||
  echo "test.sh: stopped: line $LINENO failed (status $status)" >&2' ERR
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

logs=$top/build/logs
mkdir -p "$logs"
rm -f "$logs"/*.log

fail() { echo "test.sh: $*" >&2; exit 1; }
took() { local s=$(($1)); ((s < 60)) && echo "$s s" || echo "$((s / 60)) min $((s % 60)) s"; }

# stage NAME COMMAND...: runs COMMAND with its output in build/logs/NAME.log;
# when it fails, its first errors (a compiler's, a failed test's), its last
# lines and the log's name. COMMAND runs in a subshell of its own, started
# apart, so that set -e holds inside it.
stage() {
  local name=$1 log=$logs/$1.log status=0
  shift
  stage_started=$SECONDS
  ("$@") >"$log" 2>&1 </dev/null &
  wait $! || status=$?
  stage_took=$(took "SECONDS - stage_started")
  if [ "$status" -ne 0 ]; then
    grep -m 10 -A 8 -E ' error: |\*\*\*(Failed|Timeout|Exception)|^FAIL|\[  FAILED  \]' "$log" >&2 || true
    echo "..." >&2
    tail -n 25 "$log" >&2
    fail "$name failed after $stage_took (status $status): its errors above, all of it in $log"
  fi
}
say() { echo "test.sh: $*"; }

# Every package any step needs, asked for at once.
stage setup install_packages "${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}" \
  "${package_packages[@]}" "${check_packages[@]}"
installed=$(sed -n 's/^setup.sh: installing \([0-9]*\) Debian package.*/\1/p' "$logs/setup.log")
say "set-up: ${installed:+$installed Debian packages installed}${installed:-every Debian package needed was there} ($stage_took)"

# build TREE WHAT OPTIONS...: configures and builds a tree; says whether it
# had anything to do.
build() {
  local tree=$1 what=$2
  shift 2
  stage "build-$(basename "$tree")" build_tree "$tree" "$@"
  if grep -qE '^\[ *[0-9]+%\] (Building|Linking|Generating)' "$logs/build-$(basename "$tree").log"; then
    say "built ${tree#"$top"/} ($what) in $stage_took"
  else
    say "built ${tree#"$top"/} ($what): nothing to do ($stage_took)"
  fi
}
build "$test_tree" "g++ Release, everything, warnings as errors" "${test_options[@]}"
build "$sanitize_tree" "g++ with the sanitizers, the programs and tests, warnings as errors" \
  "${sanitize_options[@]}"
build "$clang_tree" "clang, everything, warnings as errors" "${clang_options[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# passed LOG: the count of ctest's closing line when none failed.
passed() { sed -n 's/^[0-9]*% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$1"; }

# The tests' own timeouts are set beside them (CMakeLists.txt); this one
# is for a test that sets none.
cd "$sanitize_tree"
stage tests-sanitize ctest --output-on-failure -j "$jobs" --timeout 120 --no-tests=error
tests_log=$logs/tests-sanitize.log
sanitize_passed=$(passed "$tests_log")
# A skipped test is a test that did not run, and fails the run; only the
# real print server may be missing from a machine, and that test says why.
skipped=$(sed -n '/tests did not run:/,$p' "$tests_log" | grep -E '^[[:space:]]*[0-9]+ - ' || true)
unexpected=$(grep -v -E ' - (QlprintCups|PrintRoadCups)\.[A-Za-z]+ \(Skipped\)' <<<"$skipped" || true)
if [ -n "$unexpected" ]; then
  echo "$unexpected" >&2
  fail "some tests did not run (listed above; all of it in $tests_log)"
fi
skipped_count=$(grep -c . <<<"$skipped" || true)
# Why each allowed skip skipped: the line after the test's own "Skipped".
skip_reasons=$(grep -h -A1 ': Skipped$' Testing/Temporary/LastTest.log 2>/dev/null |
  grep -v -e ': Skipped$' -e '^--$' | sort -u || true)
say "tests under the sanitizers: $sanitize_passed passed${skipped:+, $skipped_count skipped} ($stage_took)"

# Every test binary must have contributed tests; a missing source glob or
# an option left off would otherwise pass with fewer tests.
listing=$(ctest --show-only=json-v1)
for t in unit_tests e2e_tests qlprint_tests; do
  grep -q "/bin/$t\"" <<<"$listing" || fail "no tests from $t were run"
done
# Each test's time limit, from the listing (a test's name has a dot, a
# property's none), for the slowest three by their share of the limit and
# every test that took more than a quarter of it.
limits=$(awk '/^[[:space:]]*"name" : "[^"]*\.[^"]*",?$/ { name = $3; gsub(/[",]/, "", name) }
  /"name" : "TIMEOUT"/ { timeout = 1; next }
  timeout && /"value"/ { v = $3; gsub(/,/, "", v); print name, v; timeout = 0 }' <<<"$listing")

# The clang build's unit tests and qlprint's own (those that need no print
# server, which the run above has had).
cd "$clang_tree"
stage tests-clang ctest -j "$jobs" --timeout 120 --no-tests=error -L '^(unit|qlprint)$' \
  -E '^QlprintCups\.'
clang_passed=$(passed "$logs/tests-clang.log")
[ -n "$clang_passed" ] || fail "the clang build ran no tests (all of it in $logs/tests-clang.log)"
say "tests of the clang build: $clang_passed passed ($stage_took)"
# Each test's time in both runs (the clang build's has the same tests and
# limits) against its limit.
times() { grep -E '^ *[0-9]+/[0-9]+ Test +#' "$1" |
  sed -E "s/^.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec\$/\\1 \\2 $2/"; }
shares=$({ times "$tests_log" "(sanitizers)"; times "$logs/tests-clang.log" "(clang)"; } |
  awk 'NR == FNR { limit[$1] = $2; next }
    { l = ($1 in limit) ? limit[$1] : 120; printf "%.3f %.1f %d %s %s\n", $2 / l, $2, l, $1, $3 }' \
    <(echo "$limits") - | sort -rn)
slowest=$(awk 'NR <= 3 { printf "%s s of its %s s limit  %s %s\n", $2, $3, $4, $5 }' <<<"$shares")
over=$(awk '$1 > 0.25 { printf "%s s of its %s s limit  %s %s\n", $2, $3, $4, $5 }' <<<"$shares")

# Every benchmark source is a target of the test tree (so a binary left
# from an older tree cannot stand in for one that no longer builds), and
# each runs to the end and prints its figures. Benchmarks do not judge the
# figures themselves.
run_benchmarks() {
  local src name b status count=0 targets
  targets=$(cmake --build "$test_tree" --target help)
  for src in "$top"/bench/*.cpp; do
    name=$(basename "$src" .cpp)
    b=$test_tree/bin/$name
    grep -qx "\.\.\. $name" <<<"$targets" && [ -x "$b" ] ||
      { echo "benchmark $name was not built"; exit 1; }
    echo "== $name"
    status=0
    "$b" --benchmark_min_time=0.05 >"$logs/$name.out" 2>&1 || status=$?
    cat "$logs/$name.out"
    [ "$status" -eq 0 ] || { echo "benchmark $name exited with status $status"; exit 1; }
    ! grep -q 'ERROR OCCURRED' "$logs/$name.out" || { echo "benchmark $name reported an error"; exit 1; }
    grep -Eq '^BM_[^ ]+ +[0-9.]+ (ns|us|ms|s) ' "$logs/$name.out" ||
      { echo "benchmark $name printed no figures"; exit 1; }
    rm "$logs/$name.out"
    count=$((count + 1))
  done
  echo "benchmarks run: $count"
}
stage benchmarks run_benchmarks
benchmarks=$(sed -n 's/^benchmarks run: //p' "$logs/benchmarks.log")
say "benchmarks: $benchmarks run, their figures in build/logs/benchmarks.log ($stage_took)"

# The Debian package, made as the README says and checked: lintian, its
# fields and files, its dependencies and programs, the same bytes from a
# second build of the commit.
stage package bash "$top/scripts/package.sh" --check
package=$(grep -m1 '\.deb$' "$logs/package.log" || true)
reproducible=$(grep -q '^reproducible:' "$logs/package.log" && echo ", the same bytes built twice" || true)
say "package: $(basename "${package:-qlabels.deb}") made and checked (lintian, fields, files," \
  "programs$reproducible) ($stage_took)"

echo "== summary"
echo "tests: $((sanitize_passed + clang_passed)) passed, 0 failed${skipped:+, $skipped_count skipped}"
echo "  $sanitize_passed under AddressSanitizer and UndefinedBehaviorSanitizer, $clang_passed of the" \
  "clang build"
echo "slowest, for their time limits:"
sed 's/^/  /' <<<"$slowest"
if [ -n "$over" ]; then
  echo "more than a quarter of their time limit, on this machine now:"
  sed 's/^/  /' <<<"$over"
fi
if [ -n "$skipped" ]; then
  echo "skipped:"
  sed 's/^/  /' <<<"$skipped"
  [ -z "$skip_reasons" ] || sed 's/^/    /' <<<"$skip_reasons"
fi
echo "logs: $(cd "$logs" && ls *.log | tr '\n' ' ')in build/logs/"
echo "test.sh: everything passed in $(took SECONDS)"
