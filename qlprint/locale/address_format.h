// How a country's post wants an address on a label: the formats of
// address_formats.txt (built in), a user's own patterns, and an address's
// parts laid out by one of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct AddressFormat {
    std::string code;    // ISO 3166-1 alpha-2, upper case; empty for the plain one
    std::string pattern; // "%N%n%O%n%A%n%Z %C"
    std::string upper;   // the parts the post wants in capitals: "CS"
    // The pattern for an address in the country's own script (Japan's
    // postcode first, name last); empty where the order is one.
    std::string local;
};

// An address's parts to lay out, each possibly empty; a part's line
// breaks start lines of their own.
struct AddressParts {
    std::string name, company;
    std::vector<std::string> street;
    std::string dependent_locality, city, region, postal_code, sorting_code;
};

// The layout of an address of no country known: "City, Region Code".
const AddressFormat& plain_format();

// The built-in formats, one for each country, in the table's order.
const std::vector<AddressFormat>& built_in_formats();

// The built-in format of a country's alpha-2 code (upper case), or null.
const AddressFormat* built_in_format(std::string_view code);

// Why pattern is not one a user may give, or empty: every "%" names a part
// (NOACDSZX, n for a line break, % for itself), the street lines (%A) stand
// alone on their line, and the name, company, street and city are in it,
// so nothing of an address is left off.
std::string pattern_fault(std::string_view pattern);

// Whether the parts are written in a script of their own, not in Latin
// letters: a letter of another script in the street, locality or region.
bool in_own_script(const AddressParts& parts);

// The lines parts make in format: its local pattern where it has one and
// the address is in its own script, else its pattern; the parts of upper
// in capitals; text between two parts only where both are there; blank
// lines left out.
std::vector<std::string> formatted_lines(const AddressParts& parts, const AddressFormat& format);
