#include "qlprint/input/address.h"

#include <string_view>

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

// "Springfield, IL 62701": the parts there are, in that pattern.
std::string city_line(const PostalAddress& address) {
    std::string line(trimmed(address.city, blanks));
    join(line, address.region, ", ");
    join(line, address.postal_code, " ");
    return line;
}

// text as names are compared: without accents, in one form of each
// character (a decomposed "o" and its diaeresis, a full-width letter),
// case folded: "osterreich" is "Österreich".
std::string name_key(std::string_view text) {
    return folded(without_accents(text));
}

// The lines of contact's address (null: none): name, company, street lines
// (a line break in one starts another line), city line, country unless it
// is the home country; blank lines left out. A company's card has the
// company alone, once.
std::vector<std::string> address_lines(const Contact& contact, const PostalAddress* address,
                                       const std::string& home_country) {
    std::vector<std::string> lines;
    const std::string name = full_name(contact);
    const std::string_view company = trimmed(contact.company, blanks);
    const bool company_card =
        !company.empty() && (contact.shown_as_company || name_key(name) == name_key(company));
    if (!company_card) add_lines(lines, name);
    add_lines(lines, contact.company);
    if (!address) return lines;
    if (!address->lines.empty()) {
        // Written whole, as the source has it; a last line naming the home
        // country is left off as a country part would be.
        std::vector<std::string> written;
        for (const std::string& line : address->lines)
            add_lines(written, line);
        if (!written.empty() && is_home_country(written.back(), home_country)) written.pop_back();
        lines.insert(lines.end(), written.begin(), written.end());
        return lines;
    }
    for (const std::string& street : address->street)
        add_lines(lines, street);
    add_lines(lines, city_line(*address));
    if (!is_home_country(address->country, home_country)) add_lines(lines, address->country);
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
    return trimmed(city, blanks).empty() && trimmed(region, blanks).empty() &&
           trimmed(postal_code, blanks).empty() && trimmed(country, blanks).empty();
}

bool is_home_country(const std::string& country, const std::string& home_country) {
    const std::string_view a = trimmed(country, country_blanks),
                           b = trimmed(home_country, country_blanks);
    return !a.empty() && !b.empty() && name_key(a) == name_key(b);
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
                 const std::string& home_country) {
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
    if (chosen.empty()) add(address_lines(contact, nullptr, home_country), contact.line);
    for (const PostalAddress* address : chosen)
        add(address_lines(contact, address, home_country),
            address->line ? address->line : contact.line);
}

std::string left_out_report(const RecordList& list, AddressType type, const std::string& name) {
    if (list.left_out == 0) return "";
    return name + ": " + std::to_string(list.left_out) +
           (list.left_out > 1 ? " contacts have" : " contact has") + " no " +
           (type == AddressType::home ? "home" : "work") + " address (the first at line " +
           std::to_string(list.first_left_out) + "); not printed";
}
