#include "qlprint/locale/address_format.h"

#include <glib.h>

#include <algorithm>

#include "qlprint/text.h"

namespace {

constexpr std::string_view part_letters = "NOACDSZX";

// address_formats.txt, as the build made it a literal.
// clang-format off
constexpr std::string_view formats_table =
#include "address_formats_table.inc"
    ;
// clang-format on

// The formats of the built-in table, each line "CODE\tPATTERN[\tKEY=VALUE]...".
std::vector<AddressFormat> read_table(std::string_view text) {
    std::vector<AddressFormat> formats;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = trimmed(line, " \r");
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string_view> fields;
        while (true) {
            const std::size_t tab = line.find('\t');
            fields.push_back(line.substr(0, tab));
            if (tab == std::string_view::npos) break;
            line.remove_prefix(tab + 1);
        }
        if (fields.size() < 2) continue;
        AddressFormat format{std::string(fields[0]), std::string(fields[1]), "", ""};
        for (std::size_t k = 2; k < fields.size(); ++k) {
            if (fields[k].starts_with("upper=")) format.upper = fields[k].substr(6);
            if (fields[k].starts_with("local=")) format.local = fields[k].substr(6);
        }
        formats.push_back(std::move(format));
    }
    return formats;
}

const std::string& value_of(const AddressParts& parts, char letter, std::string& street) {
    switch (letter) {
    case 'N': return parts.name;
    case 'O': return parts.company;
    case 'D': return parts.dependent_locality;
    case 'C': return parts.city;
    case 'S': return parts.region;
    case 'Z': return parts.postal_code;
    case 'X': return parts.sorting_code;
    default: break;
    }
    street.clear();
    for (const std::string& line : parts.street) {
        if (trimmed(line, " \t\r").empty()) continue;
        if (!street.empty()) street += '\n';
        street += line;
    }
    return street;
}

// Each line of text (split at its line breaks), trimmed, added unless blank.
void add_lines(std::vector<std::string>& lines, std::string_view text) {
    while (true) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end), " \t\r");
        if (!line.empty()) lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

} // namespace

const AddressFormat& plain_format() {
    static const AddressFormat plain{"", "%N%n%O%n%A%n%D%n%C, %S %Z %X", "", ""};
    return plain;
}

const std::vector<AddressFormat>& built_in_formats() {
    static const std::vector<AddressFormat> formats = read_table(formats_table);
    return formats;
}

const AddressFormat* built_in_format(std::string_view code) {
    for (const AddressFormat& format : built_in_formats())
        if (format.code == code) return &format;
    return nullptr;
}

std::string pattern_fault(std::string_view pattern) {
    std::string has;
    bool line_has_other = false, line_has_street = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            line_has_other = true;
        } else if (i + 1 == pattern.size()) {
            return "ends in a \"%\" that names no part";
        } else {
            const char letter = pattern[++i];
            if (letter == 'n') {
                line_has_other = line_has_street = false;
            } else if (letter == '%') {
                line_has_other = true;
            } else if (part_letters.find(letter) == std::string_view::npos) {
                return std::string("has \"%") + letter +
                       "\", which is no part (N name, O company, A street, D district, C city, S "
                       "region, Z postal code, X sorting code, n a new line)";
            } else {
                if (letter == 'A')
                    line_has_street = true;
                else
                    line_has_other = true;
                has += letter;
            }
        }
        if (line_has_street && line_has_other) return "has \"%A\" (the street lines) beside more";
    }
    for (const char needed : std::string_view("NOAC"))
        if (has.find(needed) == std::string::npos)
            return std::string("has no \"%") + needed + "\", so that part would be left off";
    return "";
}

bool in_own_script(const AddressParts& parts) {
    auto other_script = [](const std::string& text) {
        if (first_invalid_utf8(text) != std::string_view::npos) return false;
        for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
            const gunichar c = g_utf8_get_char(p);
            if (!g_unichar_isalpha(c)) continue;
            const GUnicodeScript script = g_unichar_get_script(c);
            if (script != G_UNICODE_SCRIPT_LATIN && script != G_UNICODE_SCRIPT_COMMON &&
                script != G_UNICODE_SCRIPT_INHERITED)
                return true;
        }
        return false;
    };
    return std::any_of(parts.street.begin(), parts.street.end(), other_script) ||
           other_script(parts.dependent_locality) || other_script(parts.city) ||
           other_script(parts.region);
}

std::vector<std::string> formatted_lines(const AddressParts& parts, const AddressFormat& format) {
    const std::string_view pattern =
        !format.local.empty() && in_own_script(parts) ? format.local : format.pattern;
    std::vector<std::string> lines;
    std::string line, pending, street;
    std::vector<std::string> places;           // the district, city and region printed, folded
    bool had_part = false, last_there = false; // on this line
    auto end_line = [&] {
        if (last_there) line += pending;
        add_lines(lines, line);
        line.clear();
        pending.clear();
        had_part = last_there = false;
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            pending += pattern[i];
            continue;
        }
        const char letter = pattern[++i];
        if (letter == 'n') {
            end_line();
            continue;
        }
        if (letter == '%' || part_letters.find(letter) == std::string_view::npos) {
            pending += letter;
            continue;
        }
        std::string_view value = trimmed(value_of(parts, letter, street), " \t\r");
        // A place the same as one printed before is printed once: Beijing
        // is both the province and the city of 北京市东城区, Madrid both the
        // city and the province of 28013 Madrid.
        if (!value.empty() && std::string_view("DCS").find(letter) != std::string_view::npos) {
            std::string key = folded(value);
            if (std::find(places.begin(), places.end(), key) != places.end())
                value = {};
            else
                places.push_back(std::move(key));
        }
        std::string upper;
        if (!value.empty() && format.upper.find(letter) != std::string::npos)
            value = upper = capitals(value);
        if (value.empty()) {
            // Text before a missing part goes with it.
            pending.clear();
            had_part = true;
            last_there = false;
            continue;
        }
        // Text between two parts only where both are there; before the
        // line's first part, it is that part's own ("〒").
        if (!line.empty() || !had_part) line += pending;
        pending.clear();
        line += value;
        had_part = last_there = true;
    }
    end_line();
    return lines;
}
