// Number conversions.
#pragma once

#include <cstdint>
#include <string>

// The nearest 16-bit integer, halves going to the even one. A value outside
// -32768 to 32767, or not a number, raises error 5: an argument out of range
// must never become a silently wrong count.
std::int16_t nearest_integer(double x);

// The largest whole number not greater than x.
double floor_of(double x);

// The number at the start of `text`: leading blanks, tabs and line feeds
// skipped; "&H" hexadecimal, "&O" or a bare "&" octal; else decimal with an
// optional sign, point and exponent (E or D, either case), blanks, tabs,
// line feeds and carriage returns inside it ignored. Reading stops at the
// first character that cannot continue the number; no number reads as 0.
double text_to_number(const std::string& text);
