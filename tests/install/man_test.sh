#!/usr/bin/env bash
# The manual pages are built in the tree and man renders both without a
# warning in any locale, with the sections a reader looks for.
# Usage: man_test.sh BUILD-DIR
set -euo pipefail
build=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# No warning in any locale a reader may have: none at all (a fresh root, a
# container, cron), the plain ones, UTF-8, and a UTF-8 locale that is not
# installed. man's own word that the locale is missing is about the
# machine, not the page, and is left out.
locales=(unset C POSIX C.UTF-8 de_DE.UTF-8)
for page in qlabels qlprint; do
  file=$build/man/$page.1
  [ -s "$file" ] || { fail "$file was not built"; continue; }
  for locale in "${locales[@]}"; do
    setting=(LANG="$locale")
    [ "$locale" != unset ] || setting=()
    warnings=$(env -i PATH="$PATH" "${setting[@]}" MANWIDTH=80 man --warnings -l "$file" 2>&1 \
      >/dev/null | grep -v "^man: can't set the locale" || true)
    [ -z "$warnings" ] || fail "man warns about $page.1 with LANG $locale: $warnings"
  done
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
echo "man: both pages render without warnings in ${#locales[@]} locales"
