// Comma-separated values as spreadsheets and address books export them
// (RFC 4180): fields in double quotes may hold separators, line breaks and
// doubled quotes; lines end in CR LF, LF or CR; the separator (comma,
// semicolon or tab) is the one the first line uses most.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CsvRow {
    std::vector<std::string> fields; // line breaks inside quotes become "\n"
    int line = 0;                    // the source line it starts on, from 1
};

struct CsvTable {
    char separator = ',';
    std::vector<CsvRow> rows; // rows of nothing but empty fields left out
};

// The most rows and the most fields of a row taken.
constexpr std::size_t max_csv_rows = 1u << 20;
constexpr std::size_t max_csv_fields = 1024;

// The length of text's first line with its line end where it is Excel's
// "sep=X" (X the separator), else 0.
std::size_t separator_line(std::string_view text);

// The separator a "sep=X" first line says, else the one text's first line
// uses most outside quotes: tab, then semicolon, then comma on a tie; a
// comma where it uses none.
char detect_separator(std::string_view text);

// The rows of text (UTF-8) with separator; name is the file for messages.
// A first line "sep=X" with X the separator is no row. A quote never
// closed fails, naming the line it opened on.
CsvTable parse_csv(std::string_view text, char separator, const std::string& name);
