#!/usr/bin/env bash
# The Debian package scripts/package.sh makes: its name as Debian names it,
# its control fields (dependencies computed, cups-client and glabels-data recommended) and
# its files; apt finds its dependencies here (a simulated install), and its
# programs, unpacked in a scratch directory, run with the machine's
# libraries. Nothing outside the scratch directory is touched. With
# --install, as root on a machine without qlabels installed, it is also
# installed with apt-get, run and removed again.
# Usage: package_test.sh DEB VERSION [--install]
set -euo pipefail
deb=$1 version=$2 install=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "qlabels_${version}_$arch.deb" ] || fail "the package is named $(basename "$deb")"
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }

{
  field() { dpkg-deb --field "$deb" "$1"; }
  [ "$(field Package)" = qlabels ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
  depends=$(field Depends | tr ',' '\n' | awk '{print $1}')
  for lib in libc6 libstdc++6 libtinfo6 libpango-1.0-0 libcairo2 libjson-glib-1.0-0 libchafa0 iso-codes; do
    grep -qxF "$lib" <<<"$depends" || fail "Depends lacks $lib: $(field Depends)"
  done
  [ "$(field Recommends)" = "cups-client, glabels-data" ] || fail "Recommends: $(field Recommends)"
  grep -q 'address-label' <<<"$(field Description)" || fail "Description: $(field Description)"
  dpkg-deb --info "$deb" >/dev/null || fail "dpkg-deb --info fails"

  got=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
  want=$(printf '%s\n' ./usr/bin/qlabels ./usr/bin/qlprint \
    ./usr/share/doc/qlabels/README.md ./usr/share/doc/qlabels/changelog.gz \
    ./usr/share/doc/qlabels/copyright \
    ./usr/share/man/man1/qlabels.1.gz ./usr/share/man/man1/qlprint.1.gz | sort)
  [ "$got" = "$want" ] || fail "package files:"$'\n'"$got"$'\n'"want:"$'\n'"$want"
  owners=$(dpkg-deb --contents "$deb" | awk '{print $2}' | sort -u)
  [ "$owners" = root/root ] || fail "owners: $owners"
  [ "$failures" -eq 0 ] || exit 1
  echo "package: $(basename "$deb") as expected"
}

# Installable here: apt resolves every dependency, changing nothing.
simulated=$(apt-get install --simulate --no-install-recommends "$deb" 2>&1) ||
  fail "apt-get cannot install it: $simulated"
grep -q '^Inst qlabels ' <<<"$simulated" || fail "apt-get would not install it: $simulated"
# Its programs run from the unpacked package, every library found.
dpkg-deb --extract "$deb" "$scratch/root"
for program in qlabels qlprint; do
  binary=$scratch/root/usr/bin/$program
  missing=$(ldd "$binary" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program: libraries not found: $missing"
  out=$(cd "$scratch" && "$binary" --version 2>&1) || fail "$program --version failed: $out"
  [ "$out" = "$program $version" ] || fail "$program --version: $out"
done
[ "$failures" -eq 0 ] || exit 1
echo "package: apt resolves its dependencies; its programs run"
[ "$install" = --install ] || exit 0

skip() { echo "package: not installed here: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "installing the package needs root"
command -v apt-get >/dev/null || skip "no apt-get here"
installed() { dpkg-query -W -f='${Status}' qlabels 2>/dev/null | grep -q 'install ok installed'; }
# Never touch a qlabels this machine has of its own.
installed && skip "a qlabels package is installed here already"
for f in /usr/bin/qlabels /usr/bin/qlprint; do
  [ ! -e "$f" ] || skip "$f exists already"
done

# apt waits for another apt that holds its lock.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=120)
"${apt[@]}" install --no-install-recommends "$deb" >"$scratch/log" 2>&1 ||
  { cat "$scratch/log" >&2; fail "apt-get install failed"; }
if installed; then
  out=$(cd "$scratch" && /usr/bin/qlprint --version 2>&1) || fail "installed qlprint --version failed: $out"
  [ "$out" = "qlprint $version" ] || fail "installed qlprint --version: $out"
  out=$(qlabels --version 2>&1) || fail "installed qlabels --version failed: $out"
  [ "$out" = "qlabels $version" ] || fail "installed qlabels --version: $out"
  [ -f /usr/share/man/man1/qlprint.1.gz ] || fail "the manual page is not installed"
else
  fail "qlabels is not installed after apt-get install"
fi
"${apt[@]}" remove qlabels >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "apt-get remove failed"; }
installed && fail "qlabels is still installed after removal"
for f in /usr/bin/qlabels /usr/bin/qlprint /usr/share/man/man1/qlabels.1.gz /usr/share/man/man1/qlprint.1.gz \
         /usr/share/doc/qlabels; do
  [ ! -e "$f" ] || fail "$f is left after removal"
done

[ "$failures" -eq 0 ] || exit 1
echo "package: installed, run and removed"
