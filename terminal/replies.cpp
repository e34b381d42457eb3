#include "terminal/replies.h"

#include <algorithm>
#include <utility>

namespace {

enum class Match { answer, prefix, none };

struct Found {
    Match match;
    // Counted from the ESC through the last byte of the answer; 0 unless match is answer.
    std::size_t length; // of the answer
};

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Compares the front of `input` with the fixed start of an answer.
Match starts(std::string_view input, std::string_view head) {
    // Only the common length is compared, so a short input that agrees so far is a prefix: a lone
    // ESC matches one byte of the three in "\x1b[?". Empty input is a prefix too.
    const std::size_t n = std::min(input.size(), head.size());
    if (input.substr(0, n) != head.substr(0, n)) return Match::none;
    return n == head.size() ? Match::answer : Match::prefix;
}

// ESC P 0|1 $ r text ESC \, the text printable ASCII.
Found status_string(std::string_view input, int& style) {
    Match head = starts(input, "\x1bP");
    if (head != Match::answer) return {head, 0};
    if (input.size() == 2) return {Match::prefix, 0};
    if (input[2] != '0' && input[2] != '1') return {Match::none, 0};
    head = starts(input.substr(3), "$r");
    if (head != Match::answer) return {head, 0};
    for (std::size_t i = 5; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '\x1b') {
            if (i + 1 == input.size()) return {Match::prefix, 0};
            if (input[i + 1] != '\\') return {Match::none, 0};
            // The text of a cursor-style answer: a number, then " q".
            const std::string_view text = input.substr(5, i - 5);
            // The text "2 q" gives the number "2" and style 2; " q" alone is too short, and style
            // keeps the caller's -1.
            if (text.size() > 2 && text.ends_with(" q")) {
                const std::string_view number = text.substr(0, text.size() - 2);
                int value = 0;
                bool all_digits = number.size() <= 3;
                for (char d : number) {
                    all_digits = all_digits && digit(d);
                    value = value * 10 + (d - '0');
                }
                if (all_digits) style = value;
            }
            return {Match::answer, i + 2};
        }
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it
        // is unsigned, they fail the second.
        if (c < 0x20 || c > 0x7E) return {Match::none, 0};
    }
    return {Match::prefix, 0};
}

// No terminal reports a number of more than six digits; the bound keeps the
// values from overflowing.
constexpr std::size_t most_digits = 6;

// ESC [ ? numbers separated by semicolons c. A number too long is kept as -1
// but the answer is still taken out, as it always was: the start's wait ends
// at it.
Found device_attributes(std::string_view input, std::vector<int>& numbers) {
    const Match head = starts(input, "\x1b[?");
    if (head != Match::answer) return {head, 0};
    std::vector<int> found;
    int value = 0;
    std::size_t digits = 0;
    for (std::size_t i = 3; i < input.size(); ++i) {
        const char c = input[i];
        if (c == 'c' && i == 3) return {Match::answer, i + 1}; // no numbers at all
        if (c == 'c' || c == ';') {
            found.push_back(digits > most_digits ? -1 : value);
            value = 0;
            digits = 0;
            if (c == ';') continue;
            numbers = std::move(found);
            return {Match::answer, i + 1};
        }
        if (!digit(c)) return {Match::none, 0};
        if (++digits <= most_digits) value = value * 10 + (c - '0');
    }
    return {Match::prefix, 0};
}

// ESC [ 4 ; height ; width t, each number one to six digits. A longer one
// makes it no answer, its bytes keys: a wrong size would be worse than none,
// and the start of an answer held for more bytes stays short.
Found window_pixels(std::string_view input, int& height, int& width) {
    const Match head = starts(input, "\x1b[4;");
    if (head != Match::answer) return {head, 0};
    int numbers[2] = {0, 0};
    int n = 0;
    std::size_t digits = 0;
    for (std::size_t i = 4; i < input.size(); ++i) {
        const char c = input[i];
        if (digit(c)) {
            if (++digits > most_digits) return {Match::none, 0};
            numbers[n] = numbers[n] * 10 + (c - '0');
            continue;
        }
        if (digits == 0 || c != (n == 0 ? ';' : 't')) return {Match::none, 0};
        if (n == 1) {
            height = numbers[0];
            width = numbers[1];
            return {Match::answer, i + 1};
        }
        n = 1;
        digits = 0;
    }
    return {Match::prefix, 0};
}

} // namespace

Replies take_replies(std::string_view bytes) {
    Replies r;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != '\x1b') {
            r.rest += bytes[i++];
            continue;
        }
        const std::string_view here = bytes.substr(i);
        int style = -1, height = 0, width = 0;
        std::vector<int> numbers;
        const Found status = status_string(here, style);
        const Found attributes = device_attributes(here, numbers);
        const Found pixels = window_pixels(here, height, width);
        if (status.match == Match::answer) {
            if (style >= 0) r.cursor_style = style;
            i += status.length;
        } else if (attributes.match == Match::answer) {
            r.device_attributes = true;
            r.attributes = std::move(numbers);
            i += attributes.length;
        } else if (pixels.match == Match::answer) {
            r.window_pixel_height = height;
            r.window_pixel_width = width;
            i += pixels.length;
        } else if (status.match == Match::prefix || attributes.match == Match::prefix ||
                   pixels.match == Match::prefix) {
            r.unfinished = here;
            break;
        } else {
            r.rest += bytes[i++];
        }
    }
    return r;
}
