#!/usr/bin/env bash
# Installs what the build needs (Debian packages) and defines how each tree
# is configured and built. Sourced by start.sh, test.sh and the script tests.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# Every option, every time: the CMake cache keeps options from the last
# configure, so a tree configured by one script would otherwise build the
# other script's way.
start_options=(-DQLABELS_TESTS=OFF -DQLABELS_BENCH=OFF -DQLABELS_WERROR=OFF -DQLABELS_SANITIZE=OFF)
test_options=(-DQLABELS_TESTS=ON -DQLABELS_BENCH=ON -DQLABELS_WERROR=ON -DQLABELS_SANITIZE=OFF)
sanitize_options=(-DQLABELS_TESTS=ON -DQLABELS_BENCH=OFF -DQLABELS_WERROR=ON -DQLABELS_SANITIZE=ON)

packages=(g++ cmake make pkg-config libncurses-dev ncurses-base ncurses-term
          libgtest-dev libbenchmark-dev libvterm-dev
          libpango1.0-dev libcairo2-dev libxml2-dev libcups2-dev fonts-dejavu-core poppler-utils scdoc)

# What only the tests need: a print server and its lp, for the test that
# prints to a real one, with its filters (cups, cups-filters), the label
# printers' drivers (printer-driver-dymo, printer-driver-ptouch) and a
# driverless IPP printer to print to (cups-ipp-utils' ippeveprinter, with
# dbus-daemon for the message bus it will not start without); man to render the manual pages; dialog, the peer
# the terminal benchmark measures the start's bytes against; the label
# template database, printed whole by a test; fonts for the Chinese and
# Devanagari addresses a merge prints (DejaVu has the rest).
test_packages=(cups-daemon cups-client cups cups-filters printer-driver-dymo
               printer-driver-ptouch cups-ipp-utils dbus-daemon man-db dialog glabels-data fonts-droid-fallback
               fonts-lohit-deva)

# install_packages [PACKAGE...]: the build's packages, or those named.
install_packages() {
  local missing=() p wanted=("$@")
  [ $# -gt 0 ] || wanted=("${packages[@]}")
  for p in "${wanted[@]}"; do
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
  echo "installing: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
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

# The trees the two commands use.
build_start() { build_tree "$top/build" "${start_options[@]}"; }
build_test() {
  install_packages "${test_packages[@]}"
  build_tree "$top/build" "${test_options[@]}"
  build_tree "$top/build/sanitize" "${sanitize_options[@]}"
}
