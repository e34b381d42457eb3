// Which columns of a CSV table make which lines of a label: by the names
// of a header row (those of common address book exports, in English), by
// a --fields list, or, with neither, each column a line of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qlprint/diagnostics.h"
#include "qlprint/input/address.h"
#include "qlprint/input/csv.h"

// What a header names a column, in a contact's parts.
enum class Part {
    name,
    prefix,
    given,
    middle,
    family,
    suffix,
    company,
    street,
    extended,
    po_box,
    city,
    region,
    postal_code,
    country,
    type
};

struct ColumnRole {
    Part part = Part::name;
    // Which of a contact's addresses: 0 the plain one, 1 home, 2 work,
    // 3 other, 10 + N an export's "Address N".
    int address = 0;
};

// The role of a header name (case, blanks, '_' and '.' ignored), if known.
std::optional<ColumnRole> known_column(const std::string& header);

struct CsvChoice {
    std::string fields; // a --fields list, or empty
    AddressType type = AddressType::any;
    std::string home_country; // a country line naming it is left off
};

// The records of table: one per address of each row's contact when the
// first row is a header of known names, or the lines --fields says, or
// else each column a line. name is the file for messages; a contact with
// addresses, none of the type chosen, is left out and counted in reports.
std::vector<MergeRecord> csv_records(const CsvTable& table, const CsvChoice& choice,
                                     const std::string& name, Reports& reports);
