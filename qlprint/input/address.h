// An address as address books hold it, in parts, and the lines it makes on
// a label: laid out as its country's post asks, the country last in
// capitals, left off where it is the home country.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qlprint/locale/address_format.h"

// The most lines a merged label holds.
constexpr std::size_t max_record_lines = 8;

// One label's lines from a merge file, and where it came from.
struct MergeRecord {
    std::vector<std::string> lines; // UTF-8, none blank
    int number = 0;                 // from 1, in the order printed
    int line = 0;                   // the source line it starts on
};

// "record 3 (line 7)": a record named for messages.
std::string record_name(const MergeRecord& record);

// An address's types, flags that combine: a vCard's TYPE=HOME,WORK is
// both, and any (none) is an address of no type.
enum class AddressType : unsigned { any = 0, home = 1, work = 2 };
constexpr AddressType operator|(AddressType a, AddressType b) {
    return static_cast<AddressType>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Whether types holds every flag of type.
constexpr bool has_type(AddressType types, AddressType type) {
    return (static_cast<unsigned>(types) & static_cast<unsigned>(type)) ==
           static_cast<unsigned>(type);
}

struct PostalAddress {
    AddressType type = AddressType::any;
    std::vector<std::string> street; // each a line: street, extended address, PO box
    std::string dependent_locality, city, region, postal_code, sorting_code;
    std::string country;      // as written: "Deutschland", "DE"
    std::string country_code; // a code the source gives beside it (X-ABADR), or empty
    // Lines the source wrote whole (a vCard LABEL), for an address of no
    // parts: printed in place of them.
    std::vector<std::string> lines;
    int line = 0; // where it stands in the source

    bool empty() const;
};

struct Contact {
    std::string name; // the whole name, else built from the parts below
    std::string prefix, given, middle, family, suffix;
    std::string company;
    // The card is a company's (a vCard's X-ABShowAs:COMPANY): its name is
    // the company alone.
    bool shown_as_company = false;
    std::vector<PostalAddress> addresses;
    int line = 0;
};

// How addresses of parts are laid out: each country by its format (the
// user's own over the built-in ones), the country line in the first of the
// languages translating it, and the home country's line left off.
struct AddressStyle {
    std::string home;                        // its alpha-2 code, or empty for none
    std::string home_written;                // as the user gave it, compared where no code is known
    std::vector<std::string> languages;      // tags, as language_tags makes them
    std::vector<AddressFormat> formats = {}; // the user's own, by code
};

// Whether country (a name or code as written) names the home country.
// Names no table knows are compared as written, ignoring blanks and dots
// at either end, case and accents ("osterreich" names "Österreich").
bool is_home_country(const std::string& country, const AddressStyle& style);

// The whole text's lines: each line break starts another; blanks at either
// end trimmed; blank lines dropped.
void add_lines(std::vector<std::string>& lines, const std::string& text);

// Records made from contacts: one per address chosen, numbered in order; a
// contact without any address is its name and company alone; one whose
// addresses are all of another type is left out and counted. A company's
// contact (no personal name, the name the company's, or shown as a
// company) prints the company once.
struct RecordList {
    std::vector<MergeRecord> records;
    int left_out = 0;
    int first_left_out = 0; // its line
    // Countries written that no table knows, each once with the line of its
    // first address: laid out as they were before formats.
    std::vector<std::pair<std::string, int>> unknown_countries;
};
void add_contact(RecordList& list, const Contact& contact, AddressType type,
                 const AddressStyle& style);

// The report of the countries not known, or empty.
std::string unknown_countries_report(const RecordList& list, const std::string& name);

// The report of the contacts left out for their type, or empty.
std::string left_out_report(const RecordList& list, AddressType type, const std::string& name);
