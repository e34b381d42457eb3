#!/usr/bin/env bash
# cmake --install into a scratch DESTDIR with its own prefix: exactly the
# programs, the manual pages, the README and the licence, and the installed
# qlprint prints a job file from there. Nothing of the build tree is
# compiled into the installed programs.
# Usage: install_test.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

prefix=/opt/qlabels-test
DESTDIR=$scratch/root cmake --install "$build" --prefix "$prefix" >"$scratch/log" 2>&1 ||
  { cat "$scratch/log" >&2; exit 1; }

got=$(cd "$scratch/root" && find . ! -type d | sort)
want=$(printf '%s\n' \
  ".$prefix/bin/qlabels" ".$prefix/bin/qlprint" \
  ".$prefix/share/doc/qlabels/LICENSE" ".$prefix/share/doc/qlabels/README.md" \
  ".$prefix/share/man/man1/qlabels.1" ".$prefix/share/man/man1/qlprint.1" | sort)
[ "$got" = "$want" ] || fail "installed files:"$'\n'"$got"$'\n'"want:"$'\n'"$want"

bin=$scratch/root$prefix/bin
for program in qlabels qlprint; do
  [ -x "$bin/$program" ] || { fail "$program is not executable"; continue; }
  # No run path, and no path of the build tree in the data (the source
  # tree's may be there: the sanitizers name their source locations).
  if readelf -d "$bin/$program" | grep -qE 'RPATH|RUNPATH'; then fail "$program has a run path"; fi
  data=$(readelf -p .rodata "$bin/$program" 2>/dev/null || true)
  if grep -qF "$build" <<<"$data"; then fail "$program holds the build tree's path"; fi
done
cmp -s "$source/LICENSE" "$scratch/root$prefix/share/doc/qlabels/LICENSE" || fail "LICENSE differs"

# The installed qlprint, found through PATH as qlabels' command finds it,
# on a job file in a directory of its own, with no printer and no
# configuration of this machine.
mkdir "$scratch/work"
printf 'Jane Doe\r\n1 Main St\r\nSpringfield\r\n\\v+.09i\r\n' >"$scratch/work/name.fil"
if ! (cd "$scratch/work" &&
      env -i PATH="$bin:/usr/bin:/bin" HOME="$scratch/work" QLPRINT_WAIT=never \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
        qlprint name.fil +fo DejaVu Sans +pl 1i +lm .5i -tm -bm </dev/null) 2>"$scratch/err"; then
  fail "the installed qlprint failed: $(cat "$scratch/err")"
fi
if [ -s "$scratch/work/labels.pdf" ]; then
  pdftotext "$scratch/work/labels.pdf" - | grep -q "Jane Doe" || fail "labels.pdf lacks the label"
else
  fail "the installed qlprint wrote no labels.pdf"
fi
version=$(env -i PATH="$bin" qlprint --version) || fail "installed qlprint --version failed"
[ "$version" = "$(env -i "$bin/qlabels" --version | sed 's/^qlabels/qlprint/')" ] ||
  fail "the versions differ: $version"

[ "$failures" -eq 0 ] || exit 1
echo "install: the tree holds the files it should, and qlprint prints from it"
