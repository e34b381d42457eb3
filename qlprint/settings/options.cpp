#include "qlprint/settings/options.h"

#include <charconv>

#include "qlprint/diagnostics.h"
#include "qlprint/length.h"
#include "qlprint/text.h"

namespace {

bool is_option(const std::string& word) {
    for (const char* option : {"+fo",          "+pl",
                               "+lm",          "+pw",
                               "-tm",          "-bm",
                               "+st",          "+sl",
                               "+xo",          "+yo",
                               "+pv",          "+va",
                               "+cp",          "--merge-format",
                               "--merge-type", "--encoding",
                               "--fields",     "--home-country",
                               "--min-size",   "--language"})
        if (word == option) return true;
    return word == "--header";
}

// The length after option at args[i], which it consumes.
double length_argument(const std::vector<std::string>& args, std::size_t& i) {
    // The reference is bound before i moves, so messages still name the option once i stands on
    // its value.
    const std::string& option = args[i];
    if (i + 1 >= args.size()) fail(option + ": a length is missing");
    const std::string& text = args[++i];
    const std::optional<double> length = parse_length(text);
    if (!length)
        fail(option + ": \"" + text +
             "\" is not a length (a number, then i, c, m or p; up to 200 inches)");
    return *length;
}

// The text after option at args[i], which it consumes.
Given setting_argument(const std::vector<std::string>& args, std::size_t& i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) fail(option + ": a value is missing");
    // The rank keeps its default, from_command, which puts this value above the environment and
    // the configuration file.
    return {args[++i], option};
}

// The merge options: each its text as given, only with --merge.
struct MergeOption {
    const char* name;
    std::string Options::*text;
};
constexpr MergeOption merge_options[] = {
    {"--merge-format", &Options::merge_format},
    {"--merge-type", &Options::merge_type},
    {"--encoding", &Options::encoding},
    {"--fields", &Options::fields},
    {"--header", &Options::header},
};

// The page's lengths, each with whether it was given.
struct LengthOption {
    const char* name;
    double Options::*length;
    bool Options::*given;
};
constexpr LengthOption length_options[] = {
    {"+pl", &Options::page_length, &Options::page_length_given},
    {"+lm", &Options::left_margin, &Options::left_margin_given},
    {"+pw", &Options::page_width, &Options::page_width_given},
};

// The settings read as text here, checked with their other sources.
struct SettingOption {
    const char* name;
    std::optional<Given> GivenSettings::*setting;
};
constexpr SettingOption setting_options[] = {
    {"--home-country", &GivenSettings::home_country},
    {"--min-size", &GivenSettings::min_size},
    {"--language", &GivenSettings::language},
    {"+st", &GivenSettings::stock},
    {"+sl", &GivenSettings::start},
    {"+xo", &GivenSettings::x_offset},
    {"+yo", &GivenSettings::y_offset},
    {"+pv", &GivenSettings::preview},
    {"+va", &GivenSettings::valign},
};

// The job file, or --merge and its file, that args begin with; the index
// of the first option after it.
std::size_t read_job_file(const std::vector<std::string>& args, Options& options) {
    if (args.empty() || args[0].empty()) fail("no job file named");
    // A job file named like an option is given as ./--name.
    if (is_option(args[0])) fail(args[0] + ": after the job file (FILE, or --merge FILE)");
    if (args[0].size() > 2 && args[0].rfind("--", 0) == 0 && args[0] != "--merge")
        fail("unknown option \"" + args[0] + "\" (a job file named so is given as ./" + args[0] +
             ")");
    std::size_t first = 1;
    if (args[0] == "--merge") {
        if (args.size() < 2 || args[1].empty())
            fail("--merge: no file named (FILE, or - for standard input)");
        options.merge = true;
        first = 2;
    }
    options.job_file = args[first - 1];
    return first;
}

// The merge option at args[i] and its text, which it consumes, noted in
// merge_only; false where it is none.
bool merge_option(const std::vector<std::string>& args, std::size_t& i, Options& options,
                  std::vector<std::string>& merge_only) {
    const std::string& word = args[i];
    for (const MergeOption& each : merge_options) {
        if (word != each.name) continue;
        std::string& text = options.*each.text = setting_argument(args, i).text;
        // An empty list would read as none given.
        if (word == "--fields" && trimmed(text, " \t").empty())
            fail("--fields: " + quoted(text) + " names no field (\"A;B,C\": ';' " +
                 "between lines, ',' between columns on a line)");
        merge_only.push_back(word);
        return true;
    }
    return false;
}

// The length or setting option at args[i] and its value, which it
// consumes; false where it is none.
bool table_option(const std::vector<std::string>& args, std::size_t& i, Options& options) {
    for (const LengthOption& each : length_options)
        if (args[i] == each.name) {
            options.*each.length = length_argument(args, i);
            options.*each.given = true;
            return true;
        }
    for (const SettingOption& each : setting_options)
        if (args[i] == each.name) {
            options.settings.*each.setting = setting_argument(args, i);
            return true;
        }
    return false;
}

// The number of copies after +cp at args[i], which it consumes.
int copies_argument(const std::vector<std::string>& args, std::size_t& i) {
    const std::string text = setting_argument(args, i).text;
    int copies = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), copies);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || copies < 1 ||
        copies > max_copies)
        fail("+cp: " + quoted(text) + " is not a number of copies (1 to " +
             std::to_string(max_copies) + ")");
    return copies;
}

// The COUNTRY=PATTERN after --address-format at args[i], which it consumes.
GivenFormat address_format_argument(const std::vector<std::string>& args, std::size_t& i) {
    const Given given = setting_argument(args, i);
    const std::size_t equals = given.text.find('=');
    if (equals == std::string::npos || equals == 0)
        fail("--address-format: " + quoted(given.text) +
             " is not COUNTRY=PATTERN (as DE=%N%n%O%n%A%n%Z %C)");
    return GivenFormat{given.text.substr(0, equals), given.text.substr(equals + 1), std::nullopt,
                       "--address-format", from_command};
}

// The font after +fo at args[i], which it consumes: every word up to the
// next option, so a font named like an unknown option stays a font.
std::string font_argument(const std::vector<std::string>& args, std::size_t& i) {
    std::string font;
    while (i + 1 < args.size() && !is_option(args[i + 1])) {
        const std::string& part = args[++i];
        if (part.empty()) continue;
        if (!font.empty()) font += ' ';
        font += part;
    }
    return font;
}

// The option at args[i] and its value into options, which it consumes.
void read_option(const std::vector<std::string>& args, std::size_t& i, Options& options,
                 std::vector<std::string>& merge_only) {
    const std::string& word = args[i];
    if (merge_option(args, i, options, merge_only) || table_option(args, i, options)) return;
    if (word == "+cp")
        options.copies = copies_argument(args, i);
    else if (word == "--address-format")
        options.settings.address_formats.push_back(address_format_argument(args, i));
    else if (word == "--show")
        options.settings.show = Given{"yes", word};
    else if (word == "+fo")
        options.font = font_argument(args, i);
    else if (word == "-tm")
        options.top_margin = false;
    else if (word == "-bm")
        options.bottom_margin = false;
    else
        fail("unknown option \"" + word + "\"");
}

} // namespace

Options parse_options(const std::vector<std::string>& args) {
    Options options;
    const std::size_t first = read_job_file(args, options);
    std::vector<std::string> merge_only;
    for (std::size_t i = first; i < args.size(); ++i)
        read_option(args, i, options, merge_only);
    if (first_invalid_utf8(options.font) != std::string::npos)
        fail("+fo: the font name is not UTF-8");
    if (!options.merge && !merge_only.empty())
        fail(merge_only.front() + ": only with --merge FILE");
    return options;
}
