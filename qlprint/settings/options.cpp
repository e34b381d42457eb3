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
    return {args[++i], option};
}

} // namespace

Options parse_options(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) fail("no job file named");
    // A job file named like an option is given as ./--name.
    if (is_option(args[0])) fail(args[0] + ": after the job file (FILE, or --merge FILE)");
    if (args[0].size() > 2 && args[0].rfind("--", 0) == 0 && args[0] != "--merge")
        fail("unknown option \"" + args[0] + "\" (a job file named so is given as ./" + args[0] +
             ")");
    Options options;
    std::size_t first = 1;
    if (args[0] == "--merge") {
        if (args.size() < 2 || args[1].empty())
            fail("--merge: no file named (FILE, or - for standard input)");
        options.merge = true;
        first = 2;
    }
    options.job_file = args[first - 1];
    std::vector<std::string> merge_only;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& word = args[i];
        std::string* merge_text = word == "--merge-format" ? &options.merge_format
                                  : word == "--merge-type" ? &options.merge_type
                                  : word == "--encoding"   ? &options.encoding
                                  : word == "--fields"     ? &options.fields
                                  : word == "--header"     ? &options.header
                                                           : nullptr;
        if (merge_text) {
            *merge_text = setting_argument(args, i).text;
            // An empty list would read as none given.
            if (word == "--fields" && trimmed(*merge_text, " \t").empty())
                fail("--fields: " + quoted(*merge_text) + " names no field (\"A;B,C\": ';' " +
                     "between lines, ',' between columns on a line)");
            merge_only.push_back(word);
        } else if (word == "+cp") {
            const std::string text = setting_argument(args, i).text;
            int copies = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), copies);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
                copies < 1 || copies > max_copies)
                fail("+cp: " + quoted(text) + " is not a number of copies (1 to " +
                     std::to_string(max_copies) + ")");
            options.copies = copies;
        } else if (word == "--home-country") {
            options.settings.home_country = setting_argument(args, i);
        } else if (word == "--address-format") {
            const Given given = setting_argument(args, i);
            const std::size_t equals = given.text.find('=');
            if (equals == std::string::npos || equals == 0)
                fail("--address-format: " + quoted(given.text) +
                     " is not COUNTRY=PATTERN (as DE=%N%n%O%n%A%n%Z %C)");
            options.settings.address_formats.push_back(
                GivenFormat{given.text.substr(0, equals), given.text.substr(equals + 1),
                            std::nullopt, "--address-format", from_command});
        } else if (word == "--min-size") {
            options.settings.min_size = setting_argument(args, i);
        } else if (word == "--language") {
            options.settings.language = setting_argument(args, i);
        } else if (word == "--show") {
            options.settings.show = Given{"yes", word};
        } else if (word == "+fo") {
            // Every word up to the next option is part of the font, so a
            // font named like an unknown option stays a font.
            options.font.clear();
            while (i + 1 < args.size() && !is_option(args[i + 1])) {
                const std::string& part = args[++i];
                if (part.empty()) continue;
                if (!options.font.empty()) options.font += ' ';
                options.font += part;
            }
        } else if (word == "+pl") {
            options.page_length = length_argument(args, i);
            options.page_length_given = true;
        } else if (word == "+lm") {
            options.left_margin = length_argument(args, i);
            options.left_margin_given = true;
        } else if (word == "+pw") {
            options.page_width = length_argument(args, i);
            options.page_width_given = true;
        } else if (word == "+st") {
            options.settings.stock = setting_argument(args, i);
        } else if (word == "+sl") {
            options.settings.start = setting_argument(args, i);
        } else if (word == "+xo") {
            options.settings.x_offset = setting_argument(args, i);
        } else if (word == "+yo") {
            options.settings.y_offset = setting_argument(args, i);
        } else if (word == "+pv") {
            options.settings.preview = setting_argument(args, i);
        } else if (word == "+va") {
            options.settings.valign = setting_argument(args, i);
        } else if (word == "-tm") {
            options.top_margin = false;
        } else if (word == "-bm") {
            options.bottom_margin = false;
        } else {
            fail("unknown option \"" + word + "\"");
        }
    }
    if (first_invalid_utf8(options.font) != std::string::npos)
        fail("+fo: the font name is not UTF-8");
    if (!options.merge && !merge_only.empty())
        fail(merge_only.front() + ": only with --merge FILE");
    return options;
}
