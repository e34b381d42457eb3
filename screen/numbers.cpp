#include "screen/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "screen/errors.h"

std::int16_t nearest_integer(double x) {
    // nearbyint rounds halves to even in the default rounding mode.
    double r = std::nearbyint(x);
    if (!(r >= -32768.0 && r <= 32767.0)) raise_error(error_illegal_call, "nearest_integer");
    return static_cast<std::int16_t>(r);
}

double floor_of(double x) {
    return std::floor(x);
}

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit, or -1.
int digit_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Hexadecimal and octal digits as an unsigned value. It accumulates in
// double, so many digits make a large number (or infinity), never a
// wrapped-around small one: a count read from it is refused, not wrong.
// Blanks end these numbers; "&" followed by anything but an octal digit
// (after the optional O) reads as 0.
double read_based(std::string_view s, std::size_t i, int base) {
    double value = 0;
    for (; i < s.size(); ++i) {
        const int d = digit_value(s[i]);
        if (d < 0 || d >= base) break;
        value = value * base + d;
    }
    return value;
}

bool ignored_inside(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A decimal number from s[i]: the digits are gathered, with the position of
// the point and the exponent, and converted with correct rounding.
double read_decimal(std::string_view s, std::size_t i) {
    auto skip = [&] {
        while (i < s.size() && ignored_inside(s[i]))
            ++i;
    };
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
        skip(); // inside the number now
    }
    std::string digits; // significant digits, leading zeros dropped
    long point = 0;     // the value is 0.digits times 10 to the power point
    bool seen_point = false, seen_digit = false;
    for (; i < s.size(); ++i, skip()) {
        if (is_digit(s[i])) {
            seen_digit = true;
            if (digits.empty() && s[i] == '0') {
                if (seen_point) --point;
                continue;
            }
            digits += s[i];
            if (!seen_point) ++point;
        } else if (s[i] == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    if (!seen_digit) return 0;
    // The exponent: a letter, an optional sign, digits; clamped far beyond
    // the range of double, so that it cannot overflow.
    long exponent = 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        ++i;
        skip();
        bool exponent_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            exponent_negative = s[i] == '-';
            ++i;
        }
        for (skip(); i < s.size() && is_digit(s[i]); ++i, skip())
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1'000'000L);
        if (exponent_negative) exponent = -exponent;
    }
    if (digits.empty()) return 0;
    const long scale = point + exponent;
    const std::string number = "0." + digits + "e" + std::to_string(scale);
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // Out of range: too large for double, or too small for its smallest
    // step; the scale says which.
    if (result.ec == std::errc::result_out_of_range)
        value = scale > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (value == 0) return 0; // no negative zero
    return negative ? -value : value;
}

} // namespace

double text_to_number(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    if (i < text.size() && text[i] == '&') {
        ++i;
        if (i < text.size() && (text[i] == 'H' || text[i] == 'h'))
            return read_based(text, i + 1, 16);
        if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) ++i;
        return read_based(text, i, 8);
    }
    return read_decimal(text, i);
}
