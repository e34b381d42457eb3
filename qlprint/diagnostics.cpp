#include "qlprint/diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "qlprint/text.h"

void fail(std::string message) {
    throw Failure{std::move(message)};
}

void report(Reports& reports, std::string line) {
    reports.lines.push_back(std::move(line));
}

void notice(Reports& reports, std::string line) {
    reports.lines.push_back(std::move(line));
    ++reports.notices;
}

std::string one_line(std::string text) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there, so
    // below 32, and turn into '?'.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return text;
}

std::string escaped(const std::string& text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A whole UTF-8 character that prints stays as it is.
        if (b >= 0x80) {
            const Utf8Char character = utf8_char_at(text, i);
            if (character.size > 0 && is_printing(character.code)) {
                shown.append(text, i, character.size);
                i += character.size;
                continue;
            }
        }
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            shown += static_cast<char>(b);
        } else if (b == '\\') {
            shown += "\\\\";
        } else if (b == '\t') {
            shown += "\\t";
        } else if (b == '\r') {
            shown += "\\r";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            shown += hex;
        }
        // Moves on one byte only, also after a byte of 0x80 or more that began no printing
        // character, so decoding is tried afresh at the next byte.
        ++i;
    }
    return shown;
}

std::string quoted(const std::string& text) {
    // Built in steps: GCC 12 takes a chain of + for overlapping copies
    // (-Wrestrict) once inlined.
    std::string out = "\"";
    out += escaped(text);
    out += '"';
    return out;
}

// With 23 reports the first 20 are shown and the closing line counts 3 more.
void print_reports(const Reports& reports, std::FILE* out) {
    const int count = static_cast<int>(reports.lines.size());
    for (int i = 0; i < count && i < shown_reports; ++i)
        std::fprintf(out, "qlprint: %s\n", one_line(reports.lines[i]).c_str());
    if (count > shown_reports)
        std::fprintf(out, "qlprint: %d more reports not shown\n", count - shown_reports);
}

int report_lines(const Reports& reports, int columns) {
    const int count = static_cast<int>(reports.lines.size());
    int lines = count > shown_reports ? 1 : 0;
    for (int i = 0; i < count && i < shown_reports; ++i) {
        std::size_t characters = std::string_view("qlprint: ").size();
        for (const char c : one_line(reports.lines[i]))
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        lines += 1 + static_cast<int>((characters - 1) / std::max(1, columns));
    }
    return lines;
}
