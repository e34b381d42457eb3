// Code page 437: the glyph of every byte, and the way back from Unicode.
#pragma once

#include <cstdint>

// UTF-8 text of the glyph of each code (code 0 is a blank).
extern const char* const cp437_utf8[256];

// The code page 437 code of a Unicode character, or -1 where it has none.
int cp437_from_unicode(char32_t c);
