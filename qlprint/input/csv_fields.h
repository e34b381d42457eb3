// Which columns of a CSV table make which lines of a label: by the names
// of a header row (those of address book exports, header_names.h), by a
// --fields list, or, with neither, each column a line of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qlprint/diagnostics.h"
#include "qlprint/input/address.h"
#include "qlprint/input/csv.h"
#include "qlprint/input/header_names.h"

struct CsvChoice {
    std::string fields; // a --fields list, or empty
    AddressType type = AddressType::any;
    AddressStyle style;      // how addresses of parts are laid out
    std::string header = {}; // "yes", "no", or empty: a header when it names a known column
};

// The records of table: one per address of each row's contact when the
// first row is a header of known names, or the lines --fields says, or
// else each column a line. name is the file for messages. Nothing is
// dropped unsaid: the columns of a header left out, a first row of no
// known name read as an address, rows that make no label and contacts
// with no address of the type chosen are each said in one line of
// reports.
std::vector<MergeRecord> csv_records(const CsvTable& table, const CsvChoice& choice,
                                     const std::string& name, Reports& reports);
