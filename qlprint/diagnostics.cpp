#include "qlprint/diagnostics.h"

#include <cstdio>
#include <utility>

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
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return text;
}

std::string escaped(const std::string& text) {
    std::string shown;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A whole UTF-8 sequence of a printing character stays as it is.
        const std::size_t more = b >= 0xC2 && b < 0xE0   ? 1
                                 : b >= 0xE0 && b < 0xF0 ? 2
                                 : b >= 0xF0 && b < 0xF5 ? 3
                                                         : 0;
        bool whole = more > 0 && i + more < n;
        for (std::size_t k = 1; whole && k <= more; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // C1 controls (U+0080 to U+009F) do not print either.
        if (whole && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) whole = false;
        if (whole) {
            shown.append(text, i, more + 1);
            i += more + 1;
            continue;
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
        ++i;
    }
    return shown;
}

void print_reports(const Reports& reports, std::FILE* out) {
    const int count = static_cast<int>(reports.lines.size());
    for (int i = 0; i < count && i < shown_reports; ++i)
        std::fprintf(out, "qlprint: %s\n", one_line(reports.lines[i]).c_str());
    if (count > shown_reports)
        std::fprintf(out, "qlprint: %d more reports not shown\n", count - shown_reports);
}
