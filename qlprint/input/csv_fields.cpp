/*
 * Turns the rows of a CSV table into label records, in one of three ways. A --fields list picks
 * the columns for each line. Without one, a first row holding a known column name serves as
 * header, and the other rows become contacts whose addresses add_contact chooses and lays out.
 * Failing both, the fields of a row become its lines as they stand. Header names are compared in
 * their normalised form throughout, and a record keeps the source line of its row for messages.
 */
#include "qlprint/input/csv_fields.h"

#include <charconv>
#include <map>
#include <utility>

#include "qlprint/diagnostics.h"
#include "qlprint/text.h"

namespace {

// Lower case, '_' and '.' as blanks, runs of blanks as one, none at the
// ends: "Home_Postal.Code " is "home postal code".
std::string normalised(const std::string& header) {
    std::string text;
    for (char c : header) {
        if (c == '_' || c == '.' || c == '\t') c = ' ';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Skips a blank at the start or after another one, so "P.O. Box" becomes "p o box", the
        // form the table below has to list. Keys in the tables must be written normalised or they
        // are never found.
        if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
        text += c;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

const std::map<std::string, Part>& name_parts() {
    // Built on the first call and kept, so the lookups done for each header field do not build it
    // again.
    static const std::map<std::string, Part> parts = {
        {"name", Part::name},
        {"full name", Part::name},
        {"display name", Part::name},
        {"contact name", Part::name},
        {"addressee", Part::name},
        {"fn", Part::name},
        {"first name", Part::given},
        {"given name", Part::given},
        {"first", Part::given},
        {"firstname", Part::given},
        {"forename", Part::given},
        {"middle name", Part::middle},
        {"additional name", Part::middle},
        {"middle", Part::middle},
        {"last name", Part::family},
        {"family name", Part::family},
        {"surname", Part::family},
        {"last", Part::family},
        {"lastname", Part::family},
        {"name prefix", Part::prefix},
        {"prefix", Part::prefix},
        {"name suffix", Part::suffix},
        {"suffix", Part::suffix},
        {"company", Part::company},
        {"company name", Part::company},
        {"organization", Part::company},
        {"organisation", Part::company},
        {"organization name", Part::company},
        {"organization 1 - name", Part::company},
        {"org", Part::company},
    };
    return parts;
}

// The parts of an address, also after "home ", "business " and the like.
const std::map<std::string, Part>& address_parts() {
    // Several headers may share a part: "address 1" and "address 2" are both street, and each adds
    // a line of its own to the address.
    static const std::map<std::string, Part> parts = {
        {"address", Part::street},
        {"street", Part::street},
        {"street address", Part::street},
        {"address 1", Part::street},
        {"address 2", Part::street},
        {"address 3", Part::street},
        {"address1", Part::street},
        {"address2", Part::street},
        {"address3", Part::street},
        {"address line 1", Part::street},
        {"address line 2", Part::street},
        {"address line 3", Part::street},
        {"street 1", Part::street},
        {"street 2", Part::street},
        {"street 3", Part::street},
        {"extended address", Part::extended},
        {"po box", Part::po_box},
        {"p o box", Part::po_box},
        {"pobox", Part::po_box},
        {"post office box", Part::po_box},
        {"city", Part::city},
        {"town", Part::city},
        {"locality", Part::city},
        {"state", Part::region},
        {"region", Part::region},
        {"province", Part::region},
        {"county", Part::region},
        {"state/province", Part::region},
        {"state or province", Part::region},
        {"zip", Part::postal_code},
        {"zip code", Part::postal_code},
        {"zipcode", Part::postal_code},
        {"postal code", Part::postal_code},
        {"postcode", Part::postal_code},
        {"post code", Part::postal_code},
        {"zip/postal code", Part::postal_code},
        {"country", Part::country},
        {"country/region", Part::country},
        {"country or region", Part::country},
    };
    return parts;
}

// The number text stands for, or nothing unless the whole of it is one: "12" gives 12, while "",
// "12a" and a value too large for int give nothing. A minus sign is accepted, so callers check the
// range.
std::optional<int> column_number(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
    return value;
}

// Looks for the word anywhere in the value, so "* Home" counts as home. Home is tried first and
// wins where both kinds are named.
AddressType type_named(const std::string& value) {
    const std::string text = normalised(value);
    if (text.find("home") != std::string::npos) return AddressType::home;
    if (text.find("work") != std::string::npos || text.find("business") != std::string::npos)
        return AddressType::work;
    return AddressType::any;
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

} // namespace

// The part a header names and the address it belongs to, or nothing for a header not known.
// Address 0 is the one without a prefix, 1 home, 2 business, work or office, 3 other, and 11 to
// 109 are an export's numbered addresses. Whole names are tried before prefixes, so "Address 2" is
// a street line of address 0.
std::optional<ColumnRole> known_column(const std::string& header) {
    const std::string name = normalised(header);
    if (const auto found = name_parts().find(name); found != name_parts().end())
        return ColumnRole{found->second, 0};
    if (const auto found = address_parts().find(name); found != address_parts().end())
        return ColumnRole{found->second, 0};
    static const std::pair<const char*, int> groups[] = {
        {"home ", 1}, {"business ", 2}, {"work ", 2}, {"office ", 2}, {"other ", 3}};
    for (const auto& [prefix, group] : groups) {
        if (!name.starts_with(prefix)) continue;
        // What follows the prefix must be an address part by itself: "Home City" is the city of
        // address 1, while "Home Phone" is not known.
        const auto found = address_parts().find(name.substr(std::string(prefix).size()));
        if (found != address_parts().end()) return ColumnRole{found->second, group};
    }
    // An export's numbered addresses: "Address 2 - Postal Code".
    if (name.starts_with("address ")) {
        const std::size_t dash = name.find(" - ");
        // For "address 2 - postal code" the dash is found at 9, the number is the one character
        // from 8, and the part starts at 12, giving postal code of address 12. Without a dash the
        // number text is empty, column_number gives nothing, and the substr below is never
        // reached.
        const auto number = column_number(name.substr(8, dash == std::string::npos ? 0 : dash - 8));
        if (number && *number >= 1 && *number <= 99) {
            const std::string part = name.substr(dash + 3);
            // Adding 10 keeps numbered addresses apart from groups 0 to 3, so "Address 1" of an
            // export is not taken for the home address.
            if (part == "type" || part == "label") return ColumnRole{Part::type, 10 + *number};
            const auto found = address_parts().find(part);
            if (found != address_parts().end()) return ColumnRole{found->second, 10 + *number};
        }
    }
    return std::nullopt;
}

std::vector<MergeRecord> csv_records(const CsvTable& table, const CsvChoice& choice,
                                     const std::string& name, Reports& reports) {
    Records records;
    if (table.rows.empty()) return {};
    const CsvRow& first = table.rows.front();
    // One known column is enough to take the first row for a header.
    bool known_header = false;
    for (const std::string& field : first.fields)
        known_header = known_header || known_column(field).has_value();

    if (!choice.fields.empty()) {
        const auto chosen = parse_fields(choice.fields);
        bool by_name = false;
        for (const auto& line : chosen)
            for (const std::string& column : line)
                by_name = by_name || !column_number(column);
        // A column given by name can only be found in a header, so the first row is then one even
        // if it holds no known name. With numbers alone it counts as data unless a known name
        // shows otherwise.
        const bool header = by_name || known_header;
        // Each line's columns, from 0.
        std::vector<std::vector<std::size_t>> columns;
        for (const auto& line : chosen) {
            columns.emplace_back();
            for (const std::string& column : line) {
                // A number is tried first, so a header that is itself a number cannot be picked by
                // name. The upper bound is the most fields a row can have, not the width of this
                // table: a column beyond a row's end reads as empty.
                if (const auto number = column_number(column)) {
                    if (*number < 1 || static_cast<std::size_t>(*number) > max_csv_fields)
                        fail("--fields: column " + column + " is not a column (1 to " +
                             std::to_string(max_csv_fields) + ")");
                    columns.back().push_back(static_cast<std::size_t>(*number) - 1);
                    continue;
                }
                // The header's size stands for not found, and the search stops at the first match,
                // so of two columns with the same name the left one is used.
                std::size_t found = first.fields.size();
                for (std::size_t k = 0; k < first.fields.size() && found == first.fields.size();
                     ++k)
                    if (normalised(first.fields[k]) == normalised(column)) found = k;
                if (found == first.fields.size())
                    fail("--fields: " + name + " has no column " + quoted(column) +
                         " in its header (line " + std::to_string(first.line) + ")");
                columns.back().push_back(found);
            }
        }
        for (std::size_t r = header ? 1 : 0; r < table.rows.size(); ++r) {
            const CsvRow& row = table.rows[r];
            std::vector<std::string> lines;
            for (const auto& line : columns) {
                std::string text;
                for (const std::size_t column : line) {
                    const std::string value = flat(field_of(row, column));
                    // The role comes from the header even when the column was given by number, so
                    // a country is recognised either way.
                    const auto role = header ? known_column(field_of(first, column)) : std::nullopt;
                    // A country column alone on its line names the home
                    // country or not, as in an address of parts.
                    if (line.size() == 1 && role && role->part == Part::country &&
                        is_home_country(value, choice.home_country))
                        continue;
                    // Blank values are passed over before the joining blank is added:
                    // "Springfield", "" and "62701" give "Springfield 62701" with a single blank.
                    if (value.find_first_not_of(" \t") == std::string::npos) continue;
                    if (!text.empty()) text += ' ';
                    text += value;
                }
                add_lines(lines, text);
            }
            // A row whose chosen columns are all blank makes no label and takes no number.
            if (!lines.empty()) records.add(std::move(lines), row.line);
        }
        // The list is a member, which a plain return would copy; the move hands it over.
        return std::move(records.list);
    }

    // With no header to go by, the first row is a label like the others, and its fields follow one
    // another in column order.
    if (!known_header) {
        for (const CsvRow& row : table.rows) {
            std::vector<std::string> lines;
            for (const std::string& field : row.fields)
                add_lines(lines, field);
            if (!lines.empty()) records.add(std::move(lines), row.line);
        }
        return std::move(records.list);
    }

    // One entry per header column, worked out once for all rows. Columns not known stay empty and
    // are skipped, as are fields beyond the header's width.
    std::vector<std::optional<ColumnRole>> roles;
    for (const std::string& field : first.fields)
        roles.push_back(known_column(field));
    RecordList list;
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        const CsvRow& row = table.rows[r];
        Contact contact;
        contact.line = row.line;
        // Keyed by the address number of the role. The map sorts by number, so order is kept
        // beside it to hand the addresses on as the header has them.
        std::map<int, PostalAddress> addresses;
        std::vector<int> order; // the addresses in the order of their first columns
        std::map<int, std::vector<std::string>> extended, po_boxes;
        for (std::size_t k = 0; k < roles.size(); ++k) {
            if (!roles[k]) continue;
            const std::string& value = field_of(row, k);
            // Has to come before the line below, whose [] creates the entry and would make the
            // address look already seen. A name or company column also creates address 0; if no
            // address column fills it, it stays empty and add_contact ignores it.
            if (!addresses.count(roles[k]->address)) order.push_back(roles[k]->address);
            PostalAddress& address = addresses[roles[k]->address];
            switch (roles[k]->part) {
            // Where two columns have the same part, as "Name" and "Full Name" do, the later one's
            // value stands. Street, extended address and PO box collect all their columns instead.
            case Part::name: contact.name = value; break;
            case Part::prefix: contact.prefix = value; break;
            case Part::given: contact.given = value; break;
            case Part::middle: contact.middle = value; break;
            case Part::family: contact.family = value; break;
            case Part::suffix: contact.suffix = value; break;
            case Part::company: contact.company = value; break;
            case Part::street: address.street.push_back(value); break;
            // Set aside until the row is done, since these columns may come before the street
            // columns in the header.
            case Part::extended: extended[roles[k]->address].push_back(value); break;
            case Part::po_box: po_boxes[roles[k]->address].push_back(value); break;
            case Part::city: address.city = value; break;
            case Part::region: address.region = value; break;
            case Part::postal_code: address.postal_code = value; break;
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
            // The prefix alone gives the type here; numbered addresses have it from their type or
            // label column, and the rest stay any.
            if (number == 1) address.type = AddressType::home;
            if (number == 2) address.type = AddressType::work;
            address.line = row.line;
            // The map lives for this row only, so its addresses can be moved out.
            contact.addresses.push_back(std::move(address));
        }
        // May add several records for one row, one per address chosen, or none when the contact
        // has addresses but none that suit the type asked.
        add_contact(list, contact, choice.type, choice.home_country);
    }
    // One report covers all the contacts left out, and the text is empty when there were none. The
    // job goes on with the others.
    const std::string left_out = left_out_report(list, choice.type, name);
    if (!left_out.empty()) report(reports, left_out);
    return std::move(list.records);
}
