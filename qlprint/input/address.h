// An address as address books hold it, in parts, and the lines it makes on
// a label: the name, the company, the street lines, then "City, State ZIP",
// and the country last, left off where it is the home country.
#pragma once

#include <string>
#include <vector>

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
    std::string city, region, postal_code, country;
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

// Whether country names home_country (either may be empty: then never),
// ignoring blanks and dots at either end, and case and the forms of one
// character by Unicode's rules ("österreich" names "Österreich").
bool is_home_country(const std::string& country, const std::string& home_country);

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
};
void add_contact(RecordList& list, const Contact& contact, AddressType type,
                 const std::string& home_country);

// The report of the contacts left out for their type, or empty.
std::string left_out_report(const RecordList& list, AddressType type, const std::string& name);
