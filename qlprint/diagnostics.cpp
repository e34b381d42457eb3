#include "qlprint/diagnostics.h"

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

void print_reports(const Reports& reports, std::FILE* out) {
    const int count = static_cast<int>(reports.lines.size());
    for (int i = 0; i < count && i < shown_reports; ++i)
        std::fprintf(out, "qlprint: %s\n", one_line(reports.lines[i]).c_str());
    if (count > shown_reports)
        std::fprintf(out, "qlprint: %d more reports not shown\n", count - shown_reports);
}
