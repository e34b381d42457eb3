// The print command line: the job file first, then options in any order.
//   qlprint name.fil +fo FONT +pl LENGTH +lm LENGTH +pw LENGTH -tm -bm
// or a merge file of addresses in its place, with how to read it:
//   qlprint --merge FILE --merge-format csv|vcard --merge-type home|work
//           --encoding NAME --fields LIST --header yes|no
// and for either, +cp N to print each label N times,
// and qlprint's own settings, read as text here and checked with the rest
// of their sources (qlprint/settings.h):
//   +st STOCK +sl N +xo LENGTH +yo LENGTH +pv FILE.png +va top|centre|bottom
//   --home-country NAME --min-size POINTS --language LANG
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qlprint/settings/settings.h"

// What the label program's print command always says of the roll's page.
constexpr double print_command_page_length = 72.0;
constexpr double print_command_left_margin = 36.0;

// The most copies of each label +cp takes.
constexpr int max_copies = 1000;

struct Options {
    std::string job_file; // or the merge file, "-" for standard input
    bool merge = false;
    // --merge-format, --merge-type, --encoding, --fields, --header as given.
    std::string merge_format, merge_type, encoding, fields, header;
    int copies = 1; // +cp
    // The font words as given, joined by one blank; empty: the default font.
    std::string font;
    double page_length = 72.0; // points: the 4 x 1 inch label
    double page_width = 288.0;
    double left_margin = side_margin; // and the right
    bool top_margin = true;           // qlprint's own, unless -tm or -bm turn it off
    bool bottom_margin = true;
    bool page_length_given = false, page_width_given = false, left_margin_given = false;
    GivenSettings settings;
};

// The options of args (the arguments after the program's name). A missing
// job file, an unknown option, a length that is not one or a merge option
// without --merge fails, naming the option.
Options parse_options(const std::vector<std::string>& args);
