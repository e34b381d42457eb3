// Code page 437: the glyph of every byte, and the way back from Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 text of the glyph of each code (code 0 is a blank).
extern const char* const cp437_utf8[256];

// The code page 437 code of a Unicode character, or -1 where it has none.
int cp437_from_unicode(char32_t c);

// Text for the system outside: bytes below 128 stay as they are (control
// codes too, as the other programs read them), code 0 becomes a blank, and
// codes 128 to 255 become the UTF-8 of their glyphs.
std::string cp437_text_to_utf8(std::string_view text);
