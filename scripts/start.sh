#!/usr/bin/env bash
# Builds qlabels and starts it in this terminal, with the build's own
# programs first on PATH.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_packages "${build_packages[@]}" "${run_packages[@]}"
build_start
export PATH="$top/build/bin:$PATH"
exec "$top/build/bin/qlabels"
