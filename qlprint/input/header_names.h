// The column names address books and spreadsheets write in a CSV header,
// in the languages their localized versions export, and the part of a
// contact each one fills: one table of names, not code per exporter.
#pragma once

#include <optional>
#include <string>

// What a header names a column, in a contact's parts.
enum class Part {
    name,
    prefix,
    given,
    middle,
    family,
    suffix,
    company,
    // The parts of an address from here on.
    street,
    extended, // apartment, suite, unit
    po_box,
    city,
    district, // a dependent locality: suburb, neighbourhood, colonia
    region,
    postal_code,
    sorting_code, // France's CEDEX
    country,
    city_line, // "City/State/Zip" in one cell
    whole,     // "Mailing Address": the address's lines in one cell
    type
};

struct ColumnRole {
    Part part = Part::name;
    // Which of a contact's addresses: 0 the plain one, then by the
    // prefix or suffix of its columns (header_group), 10 + N an export's
    // "Address N".
    int address = 0;
};

// The groups of typed columns ("Home Street", "Straße geschäftlich").
constexpr int home_group = 1, work_group = 2;

// header as it is compared: case folded by Unicode's rules, accents
// dropped, '_', '.', tabs and parentheses as blanks, runs of blanks as
// one, none at the ends. "  Código_Postal " is "codigo postal".
std::string header_key(const std::string& header);

// The role of a header name, if known.
std::optional<ColumnRole> known_column(const std::string& header);

// The group a type's value names ("Home", "* Work", "Privat",
// "Geschäftlich"), or 0.
int label_group(const std::string& label);
