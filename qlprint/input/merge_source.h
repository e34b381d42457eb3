// A merge file (CSV or vCard, told apart by content) read into records of
// label lines: the input stage of qlprint --merge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qlprint/diagnostics.h"
#include "qlprint/input/address.h"

// What --merge-format, --merge-type, --encoding, --fields, the home
// country, the language, --header and --address-format say; empty text
// for one not given.
struct MergeChoice {
    std::string format;        // "csv" or "vcard"; empty: by content
    std::string type;          // "home" or "work"; empty: every address
    std::string encoding;      // an iconv name; empty: by byte order mark, else UTF-8
    std::string fields;        // CSV only
    std::string home_country;  // a name or code; its country's line is left off
    std::string language = {}; // a colon list of tags: which of a vCard's alternatives,
                               // and the country line's language
    std::string header = {};   // CSV only: "yes" or "no"; empty: guessed from its names
    std::vector<AddressFormat> formats = {}; // the user's own, over the built-in ones
};

// The most records a merge file may give.
constexpr std::size_t max_merge_records = 65535;

// Fails unless choice's format, type and header are ones known, and the
// type is not asked with --fields (naming the option).
void check_merge_choice(const MergeChoice& choice);

// The records of bytes, the file named name. A file with none fails; a
// record of more than max_record_lines lines fails, naming it.
std::vector<MergeRecord> parse_merge(std::string_view bytes, const MergeChoice& choice,
                                     const std::string& name, Reports& reports);

// The file at path ("-": standard input, fd) read whole, up to
// max_merge_bytes; what cannot be read fails, naming it.
std::string read_merge_bytes(const std::string& path, int fd = 0);
