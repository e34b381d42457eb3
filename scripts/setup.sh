#!/usr/bin/env bash
# Installs what the build needs (Debian packages) and defines how each tree
# is configured and built. Sourced by start.sh, test.sh, package.sh and the
# script tests.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# Every option, every time: the CMake cache keeps options from the last
# configure, so a tree configured once one way would otherwise build the
# other way. Each command has a tree of its own (start.sh build/, test.sh
# build/test/ and beside it, package.sh build/release/), so switching
# between them rebuilds nothing.
start_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLABELS_TESTS=OFF -DQLABELS_BENCH=OFF
               -DQLABELS_WERROR=OFF -DQLABELS_SANITIZE=OFF)
# The test tree builds everything optimised as the package is, warnings as
# errors, so that the optimiser's own warnings in any file (those of -O3
# inlining) stop the run; the benchmarks run from it.
test_options=(-DCMAKE_BUILD_TYPE=Release -DQLABELS_TESTS=ON -DQLABELS_BENCH=ON
              -DQLABELS_WERROR=ON -DQLABELS_SANITIZE=OFF)
sanitize_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLABELS_TESTS=ON -DQLABELS_BENCH=OFF
                  -DQLABELS_WERROR=ON -DQLABELS_SANITIZE=ON)
# The second compiler's tree: everything, warnings as errors, unoptimised
# and without debugging information, which clang builds in a fraction of
# the time; only its warnings and its unit tests are wanted of it.
clang_options=(-DQLABELS_TESTS=ON -DQLABELS_BENCH=ON -DQLABELS_WERROR=ON -DQLABELS_SANITIZE=OFF
               -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None)

# What building the programs and their manual pages needs.
build_packages=(g++ cmake make pkg-config libncurses-dev libpango1.0-dev libcairo2-dev
                libxml2-dev libcups2-dev libjson-glib-dev libchafa-dev scdoc)
# What running them needs besides their libraries: the terminal database,
# the country names a merge reads and prints, the default font.
run_packages=(ncurses-base ncurses-term iso-codes fonts-dejavu-core)

# What only the tests need: the test and benchmark libraries and the
# terminal emulator the end-to-end tests drive (libgtest-dev,
# libbenchmark-dev, libvterm-dev); poppler-utils, which reads the PDFs
# back; a print server and its lp, for the test that
# prints to a real one, with its filters (cups, cups-filters), the label
# printers' drivers (printer-driver-dymo, printer-driver-ptouch) and a
# driverless IPP printer to print to (cups-ipp-utils' ippeveprinter, with
# dbus-daemon for the message bus it will not start without); man to
# render the manual pages; dialog, the peer the terminal benchmark measures
# the start's bytes against; the label template database, printed whole by
# a test; fonts for the Chinese and Devanagari addresses a merge prints
# (DejaVu has the rest); clang, the second compiler the tests build with;
# ImageMagick, which reads back the sixel pictures of the page shown in the
# terminal, and xterm on a virtual X server (xvfb, with x11-apps' xwd for
# its screenshot), the terminal that shows one.
test_packages=(libgtest-dev libbenchmark-dev libvterm-dev poppler-utils
               cups-daemon cups-client cups cups-filters printer-driver-dymo
               printer-driver-ptouch cups-ipp-utils dbus-daemon man-db dialog glabels-data
               fonts-droid-fallback fonts-lohit-deva clang imagemagick xterm xvfb x11-apps)

# What making the Debian package needs besides the build's packages (git
# for its dates and changelog), and checking it.
package_packages=(git dpkg-dev file)
check_packages=(lintian)

# install_packages PACKAGE...: installs those not installed, all in one go,
# saying so in one line; apt's own output goes to a log, shown only when
# it fails. A user without sudo is told every missing package at once.
install_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
      echo "setup.sh: these Debian packages are missing: ${missing[*]}; install them as root" \
        "(apt-get install ${missing[*]}), or install sudo, then run this again" >&2
      exit 1
    }
    sudo=(sudo)
  fi
  local log
  log=$(mktemp)
  local count="${#missing[@]} Debian packages"
  [ ${#missing[@]} -gt 1 ] || count="1 Debian package"
  echo "setup.sh: installing $count: ${missing[*]}" >&2
  if ! { "${sudo[@]}" apt-get update -qq &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"; } \
    >"$log" 2>&1 </dev/null; then
    tail -n 40 "$log" >&2
    rm -f "$log"
    echo "setup.sh: apt-get could not install them (its last lines above)" >&2
    exit 1
  fi
  rm -f "$log"
}

# configure_tree DIR [CMAKE OPTIONS...]
configure_tree() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" "$@" >&2
}

# build_tree DIR [CMAKE OPTIONS...]: configure, then build.
build_tree() {
  configure_tree "$@"
  cmake --build "$1" -j "$jobs" >&2
}

# The trees the commands use: start.sh's, and test.sh's three (everything
# optimised, the sanitized one the tests run from, and everything once more
# with the other compiler). package.sh keeps its own, build/release.
start_tree=$top/build
test_tree=$top/build/test
sanitize_tree=$top/build/sanitize
clang_tree=$top/build/clang
build_start() { build_tree "$start_tree" "${start_options[@]}"; }
