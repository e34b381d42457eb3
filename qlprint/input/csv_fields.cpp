#include "qlprint/input/csv_fields.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

#include "qlprint/diagnostics.h"
#include "qlprint/text.h"

namespace {

// The number text stands for, or nothing unless the whole of it is one: "12" gives 12, while "",
// "12a" and a value too large for int give nothing. A minus sign is accepted, so callers check the
// range.
std::optional<int> column_number(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
    return value;
}

// The type an "Address 1 - Type" says, in the words of typed columns.
AddressType type_named(const std::string& value) {
    const int group = label_group(value);
    return group == home_group   ? AddressType::home
           : group == work_group ? AddressType::work
                                 : AddressType::any;
}

// A row may be shorter than the header or than a column asked for; the missing field reads as
// empty. The empty string is static because a reference to it is returned.
const std::string& field_of(const CsvRow& row, std::size_t column) {
    static const std::string none;
    return column < row.fields.size() ? row.fields[column] : none;
}

// A field on a line shared with others: its line breaks as blanks.
std::string flat(const std::string& text) {
    // Without this, add_lines would split the joined text at the field's own line break and one
    // line of the list would become two.
    std::string line = text;
    for (char& c : line)
        if (c == '\n') c = ' ';
    return line;
}

// The records made straight from rows, without a Contact, numbered from 1 in the order added. The
// number is taken from the list's size before the new record goes in.
struct Records {
    std::vector<MergeRecord> list;
    void add(std::vector<std::string> lines, int line) {
        list.push_back({std::move(lines), static_cast<int>(list.size()) + 1, line});
    }
};

// A --fields list: lines separated by ';', and in a line columns joined
// by a blank separated by ','. Each column is a header name or a number
// from 1. Fails on an empty list or an empty column.
std::vector<std::vector<std::string>> parse_fields(const std::string& text) {
    // "Name;City,Zip" gives two lines, the first of one column and the second of two.
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> line;
    std::string column;
    auto end_column = [&] {
        const std::string_view name = trimmed(column, " \t");
        if (name.empty())
            fail("--fields: " + quoted(text) + " has an empty column (\"A;B,C\": ';' between " +
                 "lines, ',' between columns on a line)");
        line.emplace_back(name);
        column.clear();
    };
    for (const char c : text) {
        if (c == ',') {
            end_column();
        } else if (c == ';') {
            end_column();
            lines.push_back(std::move(line));
            line.clear();
        } else {
            column += c;
        }
    }
    // The last column has no separator after it, so it is closed here. An empty list or a trailing
    // ';' therefore reaches the empty column failure.
    end_column();
    lines.push_back(std::move(line));
    // Checked on the list, before any row is read, so a list that is too long fails whatever the
    // data holds.
    if (lines.size() > max_record_lines)
        fail("--fields: " + quoted(text) + " makes " + std::to_string(lines.size()) +
             " lines; a label holds " + std::to_string(max_record_lines));
    return lines;
}

// "Phone, Email, Notes": names in a list for a message.
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& one : names)
        text += (text.empty() ? "" : ", ") + one_line(one);
    return text;
}

// Rows counted for a report: "2 rows with nothing in the fields chosen (the
// first at line 5); no label for them".
struct Counted {
    int rows = 0, first_line = 0;
    void add(int line) {
        if (rows++ == 0) first_line = line;
    }
    std::string said(const std::string& why) const {
        return std::to_string(rows) + (rows > 1 ? " rows " : " row ") + why + " (" +
               (rows > 1 ? "the first at line " : "line ") + std::to_string(first_line) +
               "); no label for " + (rows > 1 ? "them" : "it");
    }
};

// A postal code without the apostrophe an export puts before it (Shopify's
// "'02108") so that a spreadsheet keeps its leading zeros: no postal code
// begins with one.
std::string without_text_mark(const std::string& value) {
    return value.starts_with('\'') ? value.substr(1) : value;
}

// Whether some row after the first holds text in column.
bool holds_text(const CsvTable& table, std::size_t column) {
    for (std::size_t r = 1; r < table.rows.size(); ++r)
        if (!trimmed(field_of(table.rows[r], column), " \t\n").empty()) return true;
    return false;
}

bool has_digit(const CsvRow& row) {
    for (const std::string& field : row.fields)
        if (field.find_first_of("0123456789") != std::string::npos) return true;
    return false;
}

// Whether the first row, of no name known, is a header by its look: every
// field of it filled, none with a digit, and some row after it with one.
bool looks_like_header(const CsvTable& table) {
    const CsvRow& first = table.rows.front();
    for (const std::string& field : first.fields)
        if (trimmed(field, " \t").empty()) return false;
    if (has_digit(first)) return false;
    for (std::size_t r = 1; r < table.rows.size(); ++r)
        if (has_digit(table.rows[r])) return true;
    return false;
}

// Whether the first row is a header: as --header says, else with a
// column named in --fields, else when it names a column known.
bool has_header(const CsvChoice& choice, bool by_name, bool known) {
    if (choice.header == "yes") return true;
    if (choice.header == "no") {
        if (by_name)
            fail("--fields: names columns by their header, and --header no says there is none");
        return false;
    }
    return by_name || known;
}

std::size_t widest_row(const CsvTable& table) {
    std::size_t widest = 0;
    for (const CsvRow& row : table.rows)
        widest = std::max(widest, row.fields.size());
    return widest;
}

// The records of the lines a --fields list chooses.
std::vector<MergeRecord> chosen_records(const CsvTable& table, const CsvChoice& choice,
                                        const std::string& name, bool known, Reports& reports) {
    const CsvRow& first = table.rows.front();
    const auto chosen = parse_fields(choice.fields);
    bool by_name = false;
    for (const auto& line : chosen)
        for (const std::string& column : line)
            by_name = by_name || !column_number(column);
    const bool header = has_header(choice, by_name, known);
    const std::size_t widest = widest_row(table);
    // Each line's columns, from 0.
    std::vector<std::vector<std::size_t>> columns;
    for (const auto& line : chosen) {
        columns.emplace_back();
        for (const std::string& column : line) {
            if (const auto number = column_number(column)) {
                if (*number < 1 || static_cast<std::size_t>(*number) > widest)
                    fail("--fields: column " + column + " is not in " + name +
                         ", whose rows have " + std::to_string(widest) +
                         (widest == 1 ? " column" : " columns") + " (numbered from 1)");
                columns.back().push_back(static_cast<std::size_t>(*number) - 1);
                continue;
            }
            std::size_t found = first.fields.size();
            for (std::size_t k = 0; k < first.fields.size() && found == first.fields.size(); ++k)
                if (header_key(first.fields[k]) == header_key(column)) found = k;
            if (found == first.fields.size())
                fail("--fields: " + name + " has no column " + quoted(column) +
                     " in its header (line " + std::to_string(first.line) + ")");
            columns.back().push_back(found);
        }
    }
    // A country column alone on its line names the home country or not,
    // as in an address of parts.
    std::vector<bool> country_lines;
    for (const auto& line : columns) {
        const auto role =
            header && line.size() == 1 ? known_column(field_of(first, line[0])) : std::nullopt;
        country_lines.push_back(role && role->part == Part::country);
    }
    Records records;
    Counted empty;
    for (std::size_t r = header ? 1 : 0; r < table.rows.size(); ++r) {
        const CsvRow& row = table.rows[r];
        std::vector<std::string> lines;
        for (std::size_t l = 0; l < columns.size(); ++l) {
            const auto& line = columns[l];
            std::string text;
            for (const std::size_t column : line) {
                const std::string value = flat(field_of(row, column));
                if (country_lines[l] && is_home_country(value, choice.style)) continue;
                if (value.find_first_not_of(" \t") == std::string::npos) continue;
                if (!text.empty()) text += ' ';
                text += value;
            }
            add_lines(lines, text);
        }
        if (lines.empty())
            empty.add(row.line);
        else
            records.add(std::move(lines), row.line);
    }
    if (empty.rows) notice(reports, name + ": " + empty.said("with nothing in the fields chosen"));
    return std::move(records.list);
}

// Each column a line, from the first row or the second.
std::vector<MergeRecord> column_records(const CsvTable& table, bool header) {
    Records records;
    for (std::size_t r = header ? 1 : 0; r < table.rows.size(); ++r) {
        std::vector<std::string> lines;
        for (const std::string& field : table.rows[r].fields)
            add_lines(lines, field);
        if (!lines.empty()) records.add(std::move(lines), table.rows[r].line);
    }
    return std::move(records.list);
}

// The part a header's column fills, or none: a column of a part the
// header has already (Salesforce's "Title", a job's, after "Salutation")
// is left out, but street lines add up.
std::vector<std::optional<ColumnRole>> header_roles(const CsvRow& first) {
    std::vector<std::optional<ColumnRole>> roles;
    for (const std::string& field : first.fields) {
        std::optional<ColumnRole> role = known_column(field);
        const bool adds = role && (role->part == Part::street || role->part == Part::extended ||
                                   role->part == Part::po_box);
        for (const auto& before : roles)
            if (role && !adds && before && before->part == role->part &&
                before->address == role->address)
                role.reset();
        roles.push_back(role);
    }
    // Beside typed addresses, a plain column of a city alone is no address:
    // German Outlook's "Ort" is a contact's place of meeting, beside its
    // "Ort geschäftlich" and "Ort privat".
    int typed = 0, plain = 0;
    std::size_t city = roles.size();
    for (std::size_t k = 0; k < roles.size(); ++k) {
        if (!roles[k] || roles[k]->part < Part::street || roles[k]->part == Part::type) continue;
        if (roles[k]->address != 0)
            ++typed;
        else if (++plain == 1 && roles[k]->part == Part::city)
            city = k;
    }
    if (typed > 0 && plain == 1 && city < roles.size()) roles[city].reset();
    return roles;
}

// A contact of each row after a header, by the parts its columns fill.
std::vector<MergeRecord> contact_records(const CsvTable& table, const CsvChoice& choice,
                                         const std::string& name, Reports& reports) {
    const CsvRow& first = table.rows.front();
    const std::vector<std::optional<ColumnRole>> roles = header_roles(first);
    std::vector<std::string> left_out;
    for (std::size_t k = 0; k < first.fields.size(); ++k)
        if (!roles[k] && holds_text(table, k))
            left_out.push_back(first.fields[k].empty() ? "column " + std::to_string(k + 1)
                                                       : first.fields[k]);
    // Fields past the header's last column have no name to be read by.
    const std::size_t widest = widest_row(table);
    for (std::size_t k = first.fields.size(); k < widest; ++k)
        if (holds_text(table, k))
            left_out.push_back("column " + std::to_string(k + 1) + " (past the header)");
    if (!left_out.empty()) notice(reports, name + ": left out: " + listed(left_out));

    RecordList list;
    Counted empty;
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        const CsvRow& row = table.rows[r];
        Contact contact;
        contact.line = row.line;
        std::map<int, PostalAddress> addresses;
        std::vector<int> order; // the addresses in the order of their first columns
        std::map<int, std::vector<std::string>> extended, po_boxes, whole;
        for (std::size_t k = 0; k < roles.size(); ++k) {
            if (!roles[k]) continue;
            const std::string& value = field_of(row, k);
            if (!addresses.count(roles[k]->address)) order.push_back(roles[k]->address);
            PostalAddress& address = addresses[roles[k]->address];
            switch (roles[k]->part) {
            case Part::name: contact.name = value; break;
            case Part::prefix: contact.prefix = value; break;
            case Part::given: contact.given = value; break;
            case Part::middle: contact.middle = value; break;
            case Part::family: contact.family = value; break;
            case Part::suffix: contact.suffix = value; break;
            case Part::company: contact.company = value; break;
            case Part::street: address.street.push_back(value); break;
            case Part::extended: extended[roles[k]->address].push_back(value); break;
            case Part::po_box: po_boxes[roles[k]->address].push_back(value); break;
            case Part::whole: whole[roles[k]->address].push_back(value); break;
            // A city line written whole stands where the parts' line does.
            case Part::city_line:
            case Part::city: address.city = value; break;
            case Part::district: address.dependent_locality = value; break;
            case Part::region: address.region = value; break;
            case Part::sorting_code: address.sorting_code = value; break;
            case Part::postal_code: address.postal_code = without_text_mark(value); break;
            case Part::country: address.country = value; break;
            case Part::type: address.type = type_named(value); break;
            }
        }
        for (const int number : order) {
            PostalAddress& address = addresses[number];
            // Extended address and PO box follow the street lines.
            for (const std::string& line : extended[number])
                address.street.push_back(line);
            for (const std::string& line : po_boxes[number])
                address.street.push_back(line);
            // An address in one cell is its lines where the row has no
            // part of it (a last line naming the home country left off),
            // its street lines before a city line of their own; beside
            // street lines it repeats them, as Google's "Formatted" does.
            if (address.empty())
                address.lines = whole[number];
            else if (address.street.empty())
                address.street = whole[number];
            if (number == home_group) address.type = AddressType::home;
            if (number == work_group) address.type = AddressType::work;
            address.line = row.line;
            contact.addresses.push_back(std::move(address));
        }
        const std::size_t before = list.records.size();
        const int left_before = list.left_out;
        add_contact(list, contact, choice.type, choice.style);
        if (list.records.size() == before && list.left_out == left_before) empty.add(row.line);
    }
    if (empty.rows) notice(reports, name + ": " + empty.said("with nothing in the columns known"));
    const std::string left = left_out_report(list, choice.type, name);
    if (!left.empty()) report(reports, left);
    const std::string unknown = unknown_countries_report(list, name);
    if (!unknown.empty()) notice(reports, unknown);
    return std::move(list.records);
}

} // namespace

std::vector<MergeRecord> csv_records(const CsvTable& table, const CsvChoice& choice,
                                     const std::string& name, Reports& reports) {
    if (table.rows.empty()) return {};
    const CsvRow& first = table.rows.front();
    bool known = false;
    for (const std::string& field : first.fields)
        known = known || known_column(field).has_value();
    if (!choice.fields.empty()) return chosen_records(table, choice, name, known, reports);
    const bool header = has_header(choice, false, known);
    if (header && known) return contact_records(table, choice, name, reports);
    if (!choice.header.empty()) return column_records(table, header);
    // Names of no known export: a first row without a digit, over rows
    // with them (house numbers, postal codes), is a header all the same.
    const std::string said = name + ": line " + std::to_string(first.line) +
                             " names no column known (" + listed(first.fields) + ")";
    if (looks_like_header(table)) {
        notice(reports, said + " and, unlike the rows after it, holds no digit: taken for a "
                               "header, not printed, and each column printed as a line; --fields "
                               "chooses the columns, --header no prints the line");
        return column_records(table, true);
    }
    notice(reports, said + ", so it is taken as an address and each column printed as a line; "
                           "--fields chooses the columns, --header yes skips the line");
    return column_records(table, header);
}
