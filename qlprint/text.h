// Text as qlprint takes it apart: blanks trimmed, and UTF-8 checked and
// walked by glib's rules, so every stage takes the same bytes for a
// character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// text without the blanks (any byte of blanks) at either end.
std::string_view trimmed(std::string_view text, std::string_view blanks = " ");

// text without the blanks at its end; those at its start stay.
std::string_view trimmed_end(std::string_view text, std::string_view blanks = " ");

// The offset of the first byte of text that is not part of well-formed
// UTF-8 by glib's rules (no overlong forms, no surrogates, nothing past
// U+10FFFF), or npos. A NUL is taken, as U+0000; glib stops at it.
std::size_t first_invalid_utf8(std::string_view text);

// A character of UTF-8 text: its code and how many bytes it takes; size 0
// where the bytes are not one whole, well-formed character.
struct Utf8Char {
    char32_t code = 0;
    std::size_t size = 0;
};

// The character text holds at offset (below its size).
Utf8Char utf8_char_at(std::string_view text, std::size_t offset);

// Whether code shows as something on a terminal: not a control (C0 or
// C1), format or unassigned character, as glib's g_unichar_isprint says.
bool is_printing(char32_t code);

// How many characters text holds, a byte that is not part of one counted
// as one: the columns a line of it takes on a terminal.
std::size_t character_count(std::string_view text);

// text case-folded by glib's Unicode rules ("Étiquette" and "ÉTIQUETTE"
// alike), for comparing names; text that is not UTF-8 has only its ASCII
// letters folded.
std::string folded(std::string_view text);

// text without its accents, for comparing names as people write them: in
// compatibility form, decomposed (a full-width letter is the letter, "é"
// is "e" and its mark), the combining marks of Latin, Greek and Cyrillic
// letters left out (those of other scripts, vowel signs, kept); text that
// is not UTF-8 as it is.
std::string without_accents(std::string_view text);

// text as a name is written for comparing: blanks and dots off its ends,
// each run of blanks inside one space ("  U.S.A. " is "U.S.A").
std::string name_spaced(std::string_view text);

// The key names compare by: name_spaced, then without accents and case
// folded ("  Österreich. " and "osterreich" are one). ASCII text is its
// own decomposed form and is lower-cased without a call into glib.
std::string folded_name(std::string_view text);

// text in capital letters by Unicode's rules, as a post wants a city or a
// country: "MALMÖ", "ΑΘΗΝΑ" (Greek capitals are written without their
// accents, a diaeresis kept); text that is not UTF-8 as it is.
std::string capitals(std::string_view text);
