#!/usr/bin/env bash
# Builds qlabels and starts it in this terminal, with the build's own
# programs first on PATH.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
build_tree "$top/build" -DQLABELS_TESTS=OFF -DQLABELS_BENCH=OFF
export PATH="$top/build/bin:$PATH"
exec "$top/build/bin/qlabels"
