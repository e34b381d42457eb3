// The configuration file read into settings as given, and the forms of a
// setting's text that it shares with the environment's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qlprint/stock/stock.h"

// The sources of settings, strongest first; the default is weakest.
constexpr int from_command = 0, from_environment = 1, from_file = 2, by_default = 3;

// One setting's text as given, with where it came from for messages:
// "+st", "QLPRINT_STOCK", ".../qlprint.conf:3".
struct Given {
    std::string text;
    std::string source;
    int rank = from_command;
};

// A country's address pattern as a user gives it.
struct GivenFormat {
    std::string code;                 // as written: "de"
    std::string pattern;              // "%N%n%A%n%Z %C"
    std::optional<std::string> upper; // the parts in capitals, where given
    std::string source;
    int rank = from_command;
};

// The settings of one source; none for those it does not give.
struct GivenSettings {
    std::optional<Given> stock, start, x_offset, y_offset, preview, valign;
    std::optional<Given> home_country, min_size; // for merged addresses
    std::optional<Given> language = {};          // of a vCard's alternatives
    std::optional<Given> show = {};              // the first page in the terminal
    // --address-format and [format COUNTRY]: in the order given, a later
    // one of a country over an earlier.
    std::vector<GivenFormat> address_formats = {};
};

struct ConfigFile {
    GivenSettings settings;
    std::vector<Stock> own_stock;
};

// The file at path; a missing one gives none. A file that cannot be read,
// is no regular file of the user's, or has a broken line fails, naming
// the file and line.
ConfigFile read_config_file(const std::string& path);

// The text's words, between blanks and tabs.
std::vector<std::string> words_of(std::string_view text);

// A count of 0 or more, or none.
std::optional<int> parse_count(const std::string& text);

// A length with an optional sign, as the offsets take it.
std::optional<double> parse_offset(std::string_view text);

// Two lengths "X Y" (each with an optional sign where signed_lengths).
std::optional<std::pair<double, double>> parse_pair(const std::string& text, bool signed_lengths);

inline constexpr const char* length_form = "is not a length (a number, then i, c, m or p)";
inline constexpr const char* pair_form = "is not two lengths \"X Y\" (a number, then i, c, m or p)";

// Fails with given's source, its text and why.
[[noreturn]] void bad(const Given& given, const std::string& why);
