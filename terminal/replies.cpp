/*
 * Splits terminal input into the answers to the two queries, ordinary bytes and a tail that may be
 * cut off. take_replies walks the bytes once and tries both matchers at each ESC it meets; each
 * matcher says whether a whole answer stands there, the input ends inside one, or neither. A whole
 * answer is skipped, a prefix ends the walk, and otherwise the ESC alone passes as an ordinary
 * byte.
 */
#include "terminal/replies.h"

#include <algorithm>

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

// ESC [ ? digits and semicolons c.
Found device_attributes(std::string_view input) {
    const Match head = starts(input, "\x1b[?");
    if (head != Match::answer) return {head, 0};
    for (std::size_t i = 3; i < input.size(); ++i) {
        if (input[i] == 'c') return {Match::answer, i + 1};
        if (!digit(input[i]) && input[i] != ';') return {Match::none, 0};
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
        int style = -1;
        const Found status = status_string(here, style);
        const Found attributes = device_attributes(here);
        if (status.match == Match::answer) {
            if (style >= 0) r.cursor_style = style;
            i += status.length;
        } else if (attributes.match == Match::answer) {
            r.device_attributes = true;
            i += attributes.length;
        } else if (status.match == Match::prefix || attributes.match == Match::prefix) {
            // Held back whole, as later bytes may complete it; an ESC at the very end lands here,
            // since it begins both answers.
            r.unfinished = here;
            break;
        } else {
            r.rest += bytes[i++];
        }
    }
    return r;
}
