#!/usr/bin/env bash
# The manual pages are built in the tree and man renders both without a
# warning, with the sections a reader looks for.
# Usage: man_test.sh BUILD-DIR
set -euo pipefail
build=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for page in qlabels qlprint; do
  file=$build/man/$page.1
  [ -s "$file" ] || { fail "$file was not built"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || fail "man -l $page.1 failed"
  [ -z "$warnings" ] || fail "man warns about $page.1: $warnings"
  text=$(MANWIDTH=80 man -l "$file" 2>/dev/null)
  for section in NAME SYNOPSIS OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
    grep -qx "$section" <<<"$text" || fail "$page.1 has no $section section"
  done
done

# What the pages must name: qlabels' keys and environment, qlprint's
# variables and the configuration file.
qlabels_text=$(MANWIDTH=80 man -l "$build/man/qlabels.1" 2>/dev/null)
for word in "Page Up" Insert Delete Backspace Ctrl+Left Ctrl+End Tab Esc "Y/N" Ctrl+C \
            name.fil labels.pdf qlprint.conf COMSPEC PRINTER LPDEST QLPRINT_ QLABELS_COLORS \
            COLORTERM XDG_CONFIG_HOME TERM; do
  grep -qF -- "$word" <<<"$qlabels_text" || fail "qlabels(1) does not name $word"
done
qlprint_text=$(MANWIDTH=80 man -l "$build/man/qlprint.1" 2>/dev/null)
for word in +fo +pl +pw +lm -tm -bm +st +sl +xo +yo +pv --list-stock --calibrate QLPRINT_PDF \
            QLPRINT_WAIT QLPRINT_STOCK QLPRINT_START QLPRINT_OFFSET QLPRINT_PREVIEW LPDEST PRINTER \
            XDG_CONFIG_HOME XDG_DATA_DIRS XDG_CACHE_HOME libglabels-3.0 qlprint.conf "+sl 14"; do
  grep -qF -- "$word" <<<"$qlprint_text" || fail "qlprint(1) does not name $word"
done

[ "$failures" -eq 0 ] || exit 1
echo "man: both pages render without warnings"
