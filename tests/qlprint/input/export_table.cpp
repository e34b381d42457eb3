#include "tests/qlprint/input/export_table.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

std::string trimmed_text(const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// "a | b | c": a label's lines.
std::vector<std::string> label_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find(" | ", start);
        lines.push_back(trimmed_text(text.substr(start, bar - start)));
        if (bar == std::string::npos) break;
        start = bar + 3;
    }
    return lines;
}

} // namespace

std::string exports_dir() {
    return std::filesystem::path(__FILE__).parent_path() / "exports";
}

std::vector<ExportCase> export_cases() {
    std::ifstream in(exports_dir() + "/exports.txt");
    EXPECT_TRUE(in) << exports_dir() << "/exports.txt";
    std::vector<ExportCase> cases;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (text.empty() || text[0] == '#') continue;
        const std::size_t blank = text.find(' ');
        const std::string key = text.substr(0, blank);
        const std::string value =
            blank == std::string::npos ? "" : trimmed_text(text.substr(blank));
        if (key == "export") {
            cases.push_back({});
            cases.back().exporter = value;
            cases.back().line = number;
            continue;
        }
        if (cases.empty()) {
            ADD_FAILURE() << "exports.txt line " << number << ": before any export";
            continue;
        }
        ExportCase& c = cases.back();
        if (key == "quirk")
            c.quirk = value;
        else if (key == "file")
            c.file = value;
        else if (key == "arg")
            c.args.push_back(value);
        else if (key == "label")
            c.labels.push_back(label_lines(value));
        else if (key == "note")
            c.notes.push_back(value);
        else if (key == "binary")
            c.through_binary = true;
        else
            ADD_FAILURE() << "exports.txt line " << number << ": " << text;
    }
    return cases;
}
