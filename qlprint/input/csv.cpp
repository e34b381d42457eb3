#include "qlprint/input/csv.h"

#include <algorithm>

#include "qlprint/diagnostics.h"
#include "qlprint/text.h"

std::size_t separator_line(std::string_view text) {
    if (text.size() < 5 || !text.starts_with("sep=")) return 0;
    if (text.size() == 5) return 5;
    if (text[5] == '\n') return 6;
    if (text[5] == '\r') return text.size() > 6 && text[6] == '\n' ? 7 : 6;
    return 0;
}

char detect_separator(std::string_view text) {
    if (separator_line(text)) return text[4];
    int tabs = 0, semicolons = 0, commas = 0;
    bool quoted = false;
    // The first line that is not blank.
    text.remove_prefix(std::min(text.size(), text.find_first_not_of("\r\n")));
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        tabs += c == '\t';
        semicolons += c == ';';
        commas += c == ',';
    }
    if (tabs > 0 && tabs >= semicolons && tabs >= commas) return '\t';
    if (semicolons > 0 && semicolons >= commas) return ';';
    return ',';
}

CsvTable parse_csv(std::string_view text, char separator, const std::string& name) {
    CsvTable table;
    table.separator = separator;
    CsvRow row;
    std::string field;
    int line = 1;
    int quote_line = 0;      // where the open quote is, while one is
    bool quoted = false;     // inside quotes
    bool was_quoted = false; // the field began with a quote
    bool at_start = true;    // nothing of the field read yet
    row.line = 1;
    // Excel's "sep=;" line says the separator and is no row.
    const std::size_t skipped = separator_line(text);
    if (skipped && text[4] == separator) {
        text.remove_prefix(skipped);
        line = row.line = 2;
    }

    auto end_field = [&] {
        if (row.fields.size() == max_csv_fields)
            fail(name + " line " + std::to_string(row.line) + ": more than " +
                 std::to_string(max_csv_fields) + " fields in a row");
        // Blanks around an unquoted field are the exporter's padding.
        if (!was_quoted) {
            const std::string_view kept = trimmed(field, " \t");
            if (kept.size() != field.size()) field = std::string(kept);
        }
        row.fields.push_back(std::move(field));
        field.clear();
        was_quoted = false;
        at_start = true;
    };
    auto end_row = [&] {
        end_field();
        bool empty = true;
        for (const std::string& f : row.fields)
            empty = empty && f.empty();
        if (!empty) {
            if (table.rows.size() == max_csv_rows)
                fail(name + ": more than " + std::to_string(max_csv_rows) + " rows");
            table.rows.push_back(std::move(row));
        }
        row = CsvRow{};
    };

    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        const bool line_end = c == '\n' || c == '\r';
        const std::size_t end_length = c == '\r' && i + 1 < n && text[i + 1] == '\n' ? 2 : 1;
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (line_end) {
                field += '\n';
                i += end_length - 1;
                ++line;
            } else {
                field += c;
            }
            continue;
        }
        if (c == separator) {
            end_field();
        } else if (line_end) {
            i += end_length - 1;
            end_row();
            ++line;
            row.line = line;
        } else if (c == '"' && at_start) {
            quoted = was_quoted = true;
            quote_line = line;
            field.clear(); // blanks before the quote
            at_start = false;
        } else {
            // Text after a closing quote, or a quote inside an unquoted
            // field, is taken as it stands, as spreadsheets do.
            if (!(at_start && (c == ' ' || c == '\t'))) at_start = false;
            field += c;
        }
    }
    if (quoted)
        fail(name + " line " + std::to_string(quote_line) +
             ": a quote opened there is never closed");
    if (!at_start || !row.fields.empty() || !field.empty()) end_row();
    return table;
}
