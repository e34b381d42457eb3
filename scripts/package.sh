#!/usr/bin/env bash
# Makes the Debian package build/package/qlabels_VERSION_ARCH.deb from a
# Release build with Debian's hardening flags: stripped programs, gzipped
# manual pages, the copyright file and a changelog from the project's own
# history, its library dependencies computed (no package without them). The
# same commit makes the same package, byte for byte: the dates are the
# commit's, the build's paths are mapped away, and the archive's members,
# owners and times are fixed.
#
#   bash scripts/package.sh [-DQLABELS_MAINTAINER="Name <address>"]
#   bash scripts/package.sh --check [--install]
#       the same, then the package is checked: lintian, its fields and
#       files, its dependencies resolved by apt (simulated) and its programs
#       run unpacked, and a second build of the commit in another directory
#       gives the same bytes. --install (as root) also installs it on this
#       machine, runs it and removes it again.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

check=no
install=
cmake_args=()
for a in "$@"; do
  case $a in
    --check) check=yes ;;
    --install) install=--install ;;
    -D*) cmake_args+=("$a") ;;
    *) echo "package.sh: unknown argument: $a" >&2; exit 2 ;;
  esac
done

checking=()
[ "$check" = no ] || checking=("${check_packages[@]}")
install_packages "${build_packages[@]}" "${package_packages[@]}" "${checking[@]}"

fail() { echo "package.sh: $*" >&2; exit 1; }

# The commit's date is every date in the package.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null) ||
    fail "the package is made from a git checkout (its dates are the commit's)"
fi
export SOURCE_DATE_EPOCH

tree=$top/build/release
out=$top/build/package
# dpkg-shlibdeps takes the package's files from debian/PACKAGE beside a
# source package's control file.
stage=$out/debian/qlabels
rm -rf "$out"
mkdir -p "$stage"
printf 'Source: qlabels\n\nPackage: qlabels\nArchitecture: any\n' >"$out/debian/control"

# Debian's hardening flags; the source tree's path is mapped to ".".
eval "$(cd "$top" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
configure_tree "$tree" -DCMAKE_BUILD_TYPE=Release -DQLABELS_TESTS=OFF -DQLABELS_BENCH=OFF \
  -DQLABELS_WERROR=ON -DQLABELS_SANITIZE=OFF \
  "-DCMAKE_CXX_FLAGS=$CPPFLAGS $CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" "${cmake_args[@]}"
cmake --build "$tree" -j "$jobs" >&2
DESTDIR=$stage cmake --install "$tree" --prefix /usr >&2
# Stripped as Debian strips programs: the symbols and the compiler's notes.
strip --remove-section=.comment --remove-section=.note "$stage"/usr/bin/*
mkdir -p "$stage/DEBIAN"

version=$(sed -n 's/^Version: //p' "$tree/debian-control")
maintainer=$(sed -n 's/^Maintainer: //p' "$tree/debian-control")
arch=$(dpkg --print-architecture)
doc=$stage/usr/share/doc/qlabels

# The licence as Debian's machine-readable copyright file, in place of the
# plain one.
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: qlabels"
  echo
  echo "Files: *"
  first=$(git -C "$top" log --max-parents=0 --format=%cd --date=format:%Y | tail -n 1)
  last=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y)
  years=$first; [ "$first" = "$last" ] || years=$first-$last
  echo "Copyright: $years $(sed -n 's/^Copyright (c) //p' "$top/LICENSE")"
  echo "License: Expat"
  sed -n '/^Permission/,$p' "$top/LICENSE" | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"
rm "$doc/LICENSE"

# The changelog: one entry for this version, the project's commits in it.
{
  echo "qlabels ($version) unstable; urgency=medium"
  echo
  git -C "$top" log --reverse --format=%s | while IFS= read -r subject; do
    fold -s -w 72 <<<"$subject" | sed '1s/^/  * /; 2,$s/^/    /; s/ *$//'
  done
  echo
  echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"

gzip -9n "$stage"/usr/share/man/man1/*.1

# The library dependencies, as dpkg-shlibdeps computes them from the
# programs.
depends=$(cd "$out" && dpkg-shlibdeps -O debian/qlabels/usr/bin/qlabels debian/qlabels/usr/bin/qlprint |
  sed -n 's/^shlibs:Depends=//p')
grep -q 'libc6' <<<"$depends" || fail "no library dependencies were computed (got: '$depends')"

# Modes, times and the control files.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage/usr" -type f ! -path '*/bin/*' -exec chmod 0644 {} +
(cd "$stage" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$stage/DEBIAN/md5sums"
size=$(du -sk --apparent-size "$stage/usr" | cut -f1)
{
  sed '/^Description:/,$d' "$tree/debian-control"
  echo "Architecture: $arch"
  echo "Installed-Size: $size"
  # The country names a merge's addresses are read by, and printed in.
  echo "Depends: $depends, iso-codes"
  sed -n '/^Description:/,$p' "$tree/debian-control"
} >"$stage/DEBIAN/control"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

deb=$out/qlabels_${version}_$arch.deb
dpkg-deb --root-owner-group --build "$stage" "$deb" >&2
rm -rf "$out/debian"
echo "$deb"
[ "$check" = yes ] || exit 0

# The checks.
bash "$top/tests/install/package_test.sh" "$deb" "$version" $install

# lintian leaves its caches in its temporary directory: one of ours, removed.
lintian_tmp=$(mktemp -d)
report=$(TMPDIR=$lintian_tmp lintian --pedantic --display-info --tag-display-limit 0 "$deb" 2>&1) ||
  true
rm -rf "$lintian_tmp"
[ -z "$report" ] || echo "$report"
if grep -qE '^[EW]: ' <<<"$report"; then fail "lintian finds errors or warnings in $deb"; fi
echo "lintian --pedantic: no errors, no warnings"

# A second build of the same commit, in another directory, later.
if [ -n "$(git -C "$top" status --porcelain --untracked-files=no)" ]; then
  echo "package.sh: the work tree has changes not committed: the second build, of the commit," \
    "is not compared" >&2
else
  again=$(mktemp -d)
  trap 'rm -rf "$again"' EXIT
  git clone --quiet --no-hardlinks "$top" "$again/qlabels"
  git -C "$again/qlabels" checkout --quiet "$(git -C "$top" rev-parse HEAD)"
  second=$(bash "$again/qlabels/scripts/package.sh" "${cmake_args[@]}" 2>"$again/log") ||
    { cat "$again/log" >&2; fail "the second build failed"; }
  cmp "$deb" "$second" || fail "a second build of the commit gives another package"
  echo "reproducible: a second build in $again gives the same bytes"
fi
