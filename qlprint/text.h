// Text as qlprint takes it apart: blanks trimmed, and UTF-8 checked and
// walked by glib's rules, so every stage takes the same bytes for a
// character.
#pragma once

#include <string_view>

// text without the blanks (any byte of blanks) at either end.
std::string_view trimmed(std::string_view text, std::string_view blanks = " ");

// text without the blanks at its end; those at its start stay.
std::string_view trimmed_end(std::string_view text, std::string_view blanks = " ");
