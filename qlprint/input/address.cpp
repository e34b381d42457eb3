#include "qlprint/input/address.h"

#include <string_view>

#include "qlprint/diagnostics.h"
#include "qlprint/locale/countries.h"
#include "qlprint/text.h"

namespace {

// The blanks trimmed off a part (a CR of a CR LF line break with them),
// and off a country for its comparison ("U.S.A." is "U.S.A").
constexpr std::string_view blanks = " \t\r";
constexpr std::string_view country_blanks = " \t.";

void join(std::string& text, const std::string& part, const char* between) {
    const std::string_view word = trimmed(part, blanks);
    if (word.empty()) return;
    if (!text.empty()) text += between;
    text += word;
}

// The name to print: name, else the parts joined by blanks.
std::string full_name(const Contact& contact) {
    std::string name(trimmed(contact.name, blanks));
    if (!name.empty()) return name;
    for (const std::string* part :
         {&contact.prefix, &contact.given, &contact.middle, &contact.family, &contact.suffix})
        join(name, *part, " ");
    return name;
}

// The country an address names, by its written country, else the code
// beside it; null for none known.
const Country* country_of(const PostalAddress& address, const AddressStyle& style) {
    const CountryTable& table = country_table();
    if (const Country* country = find_country(table, address.country, style.languages))
        return country;
    return address.country_code.empty()
               ? nullptr
               : country_by_code(table, trimmed(address.country_code, blanks));
}

// The format of a country's code: the user's own, else the built-in one.
const AddressFormat& format_of(const std::string& code, const AddressStyle& style) {
    for (const AddressFormat& own : style.formats)
        if (own.code == code) return own;
    const AddressFormat* format = built_in_format(code);
    return format ? *format : plain_format();
}

// The lines of an address of parts: laid out by its country's format, the
// home country's where it names none, and the plain layout where its
// country is not known (said once in list); then the country line, in
// capitals in the user's language, unless it is the home country.
std::vector<std::string> parts_lines(AddressParts parts, const PostalAddress& address,
                                     const AddressStyle& style, RecordList& list) {
    const std::string_view written = trimmed(address.country, country_blanks);
    const Country* country = country_of(address, style);
    std::string country_line_text;
    const AddressFormat* format = &plain_format();
    if (country) {
        format = &format_of(country->code, style);
        if (country->code != style.home)
            country_line_text = country_line(country_table(), *country, style.languages);
    } else if (written.empty()) {
        if (!style.home.empty()) format = &format_of(style.home, style);
    } else if (!is_home_country(address.country, style)) {
        country_line_text = trimmed(address.country, blanks);
        const std::string key = folded_name(written);
        bool said = false;
        for (const auto& [name, line] : list.unknown_countries)
            said = said || folded_name(name) == key;
        if (!said) list.unknown_countries.emplace_back(written, address.line);
    }
    parts.street = address.street;
    parts.dependent_locality = address.dependent_locality;
    parts.city = address.city;
    parts.region = address.region;
    parts.postal_code = address.postal_code;
    parts.sorting_code = address.sorting_code;
    std::vector<std::string> lines = formatted_lines(parts, *format);
    add_lines(lines, country_line_text);
    return lines;
}

// The lines of contact's address (null: none): name, company and the
// address as its country lays it out; blank lines left out. A company's
// card has the company alone, once.
std::vector<std::string> address_lines(const Contact& contact, const PostalAddress* address,
                                       const AddressStyle& style, RecordList& list) {
    AddressParts parts;
    parts.name = full_name(contact);
    parts.company = trimmed(contact.company, blanks);
    if (!parts.company.empty() &&
        (contact.shown_as_company || folded_name(parts.name) == folded_name(parts.company)))
        parts.name.clear();
    if (address && address->lines.empty())
        return parts_lines(std::move(parts), *address, style, list);
    std::vector<std::string> lines;
    add_lines(lines, parts.name);
    add_lines(lines, parts.company);
    if (!address) return lines;
    // Written whole, as the source has it; a last line naming the home
    // country is left off as a country part would be.
    std::vector<std::string> written;
    for (const std::string& line : address->lines)
        add_lines(written, line);
    if (!written.empty() && is_home_country(written.back(), style)) written.pop_back();
    lines.insert(lines.end(), written.begin(), written.end());
    return lines;
}

// The addresses of contact to print for type: with any, all; else those of
// the type, or where it has none of the type, those of no type.
std::vector<const PostalAddress*> chosen_addresses(const Contact& contact, AddressType type) {
    std::vector<const PostalAddress*> typed, untyped;
    for (const PostalAddress& address : contact.addresses) {
        if (address.empty()) continue;
        if (has_type(address.type, type))
            typed.push_back(&address);
        else if (address.type == AddressType::any)
            untyped.push_back(&address);
    }
    return typed.empty() ? untyped : typed;
}

} // namespace

std::string record_name(const MergeRecord& record) {
    return "record " + std::to_string(record.number) + " (line " + std::to_string(record.line) +
           ")";
}

bool PostalAddress::empty() const {
    for (const std::string& written : lines)
        if (!trimmed(written, blanks).empty()) return false;
    for (const std::string& part : street)
        if (!trimmed(part, blanks).empty()) return false;
    for (const std::string* part :
         {&dependent_locality, &city, &region, &postal_code, &sorting_code, &country})
        if (!trimmed(*part, blanks).empty()) return false;
    return true;
}

bool is_home_country(const std::string& country, const AddressStyle& style) {
    const std::string_view written = trimmed(country, country_blanks);
    if (written.empty()) return false;
    if (!style.home.empty())
        if (const Country* known = find_country(country_table(), written, style.languages))
            return known->code == style.home;
    const std::string_view home = trimmed(style.home_written, country_blanks);
    return !home.empty() && folded_name(written) == folded_name(home);
}

void add_lines(std::vector<std::string>& lines, const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = trimmed(
            std::string_view(text).substr(start, end == std::string::npos ? end : end - start),
            blanks);
        if (!line.empty()) lines.emplace_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

void add_contact(RecordList& list, const Contact& contact, AddressType type,
                 const AddressStyle& style) {
    auto add = [&](std::vector<std::string> lines, int line) {
        if (lines.empty()) return;
        list.records.push_back({std::move(lines), static_cast<int>(list.records.size()) + 1, line});
    };
    bool has_address = false;
    for (const PostalAddress& address : contact.addresses)
        has_address = has_address || !address.empty();
    const std::vector<const PostalAddress*> chosen = chosen_addresses(contact, type);
    if (has_address && chosen.empty()) {
        if (list.left_out++ == 0) list.first_left_out = contact.line;
        return;
    }
    if (chosen.empty()) add(address_lines(contact, nullptr, style, list), contact.line);
    for (const PostalAddress* address : chosen)
        add(address_lines(contact, address, style, list),
            address->line ? address->line : contact.line);
}

std::string left_out_report(const RecordList& list, AddressType type, const std::string& name) {
    if (list.left_out == 0) return "";
    return name + ": " + std::to_string(list.left_out) +
           (list.left_out > 1 ? " contacts have" : " contact has") + " no " +
           (type == AddressType::home ? "home" : "work") + " address (the first at line " +
           std::to_string(list.first_left_out) + "); not printed";
}

std::string unknown_countries_report(const RecordList& list, const std::string& name) {
    if (list.unknown_countries.empty()) return "";
    const std::string& problem = country_table().problem;
    if (!problem.empty())
        return name + ": no country is known, as the country names cannot be read (" + problem +
               "): addresses are laid out as written, their countries too";
    std::string said;
    constexpr std::size_t most = 5;
    for (std::size_t k = 0; k < list.unknown_countries.size() && k < most; ++k) {
        if (!said.empty()) said += ", ";
        said += quoted(list.unknown_countries[k].first) + " (line " +
                std::to_string(list.unknown_countries[k].second) + ")";
    }
    if (list.unknown_countries.size() > most)
        said += " and " + std::to_string(list.unknown_countries.size() - most) + " more";
    return name + ": " +
           (list.unknown_countries.size() == 1 ? "a country not known: "
                                               : "countries not known: ") +
           said + "; laid out as written, the country as it is";
}
