#include "qlprint/settings/config_file.h"

#include <cerrno>
#include <charconv>
#include <utility>

#include "qlprint/diagnostics.h"
#include "qlprint/files.h"
#include "qlprint/length.h"
#include "qlprint/stock/stock_names.h"
#include "qlprint/text.h"

namespace {

// A configuration file is a few lines; anything larger is not one.
constexpr long max_config_bytes = 1 << 20;

// The blanks trimmed around a line, a key and a value; a CR of a CR LF
// line end with them.
constexpr std::string_view blanks = " \t\r";

// One key of a stock section into stock.
void set_stock_field(Stock& stock, const std::string& key, const Given& given) {
    if (key == "grid") {
        const std::vector<std::string> words = words_of(given.text);
        const auto columns = words.size() == 2 ? parse_count(words[0]) : std::nullopt;
        const auto rows = words.size() == 2 ? parse_count(words[1]) : std::nullopt;
        if (!columns || !rows) bad(given, "is not \"COLUMNS ROWS\"");
        stock.grids[0].columns = *columns;
        stock.grids[0].rows = *rows;
        return;
    }
    if (key == "radius") {
        const auto radius = parse_length(given.text);
        if (!radius) bad(given, length_form);
        stock.corner_radius = *radius;
        return;
    }
    if (key == "page") {
        if (given.text == "letter" || given.text == "a4") {
            const Stock& like = *find_stock(given.text == "a4" ? "L7160" : "5160");
            stock.page_name = like.page_name;
            stock.page_width = like.page_width;
            stock.page_height = like.page_height;
            return;
        }
    }
    const auto pair = parse_pair(given.text, false);
    if (!pair) bad(given, pair_form);
    if (key == "page") {
        stock.page_name = "custom";
        stock.page_width = pair->first;
        stock.page_height = pair->second;
    } else if (key == "label") {
        stock.label_width = pair->first;
        stock.label_height = pair->second;
    } else if (key == "corner") {
        stock.grids[0].left = pair->first;
        stock.grids[0].top = pair->second;
    } else {
        stock.grids[0].pitch_x = pair->first;
        stock.grids[0].pitch_y = pair->second;
    }
}

// The stock section begun at line, once it has ended: complete and sound.
void check_stock(const Stock& stock, int fields, const std::string& where) {
    if (fields != (1 << 6) - 1)
        fail(where + ": stock " + quoted(stock.name) +
             " needs page, label, grid, corner, pitch and radius");
    const std::string problem = stock_problem(stock);
    if (!problem.empty()) fail(where + ": stock " + quoted(stock.name) + ": " + problem);
}

// The section being read: a stock's or a format's, or neither.
struct Section {
    Stock* stock = nullptr;
    GivenFormat* format = nullptr;
    int fields = 0;    // the stock's keys given, a bit each
    std::string where; // the stock's header line
};

// The section read so far, once it has ended: a stock complete and sound,
// a format with a pattern.
void end_section(Section& section) {
    if (section.stock) check_stock(*section.stock, section.fields, section.where);
    if (section.format && section.format->pattern.empty())
        fail(section.format->source + ": format " + quoted(section.format->code) +
             " has no pattern");
    section.stock = nullptr;
    section.format = nullptr;
}

// The section that line, "[stock NAME]" or "[format COUNTRY]", begins.
void begin_section(ConfigFile& config, Section& section, const std::string& line,
                   const std::string& where, const std::string& path) {
    const std::vector<std::string> words =
        line.back() == ']' ? words_of(std::string_view(line).substr(1, line.size() - 2))
                           : std::vector<std::string>{};
    if (words.size() != 2 || (words[0] != "stock" && words[0] != "format"))
        fail(where + ": " + quoted(line) +
             " is not a section \"[stock NAME]\" or \"[format COUNTRY]\"");
    const std::string& name = words[1];
    if (words[0] == "format") {
        config.settings.address_formats.push_back(
            GivenFormat{name, "", std::nullopt, where, from_file});
        section.format = &config.settings.address_formats.back();
        return;
    }
    bool taken = find_stock(name) != nullptr;
    for (const Stock& own : config.own_stock)
        taken = taken || own.name == name;
    if (taken) fail(where + ": stock " + quoted(name) + " is already defined");
    config.own_stock.push_back(Stock{});
    section.stock = &config.own_stock.back();
    section.stock->name = section.stock->part = name;
    section.stock->grids = {Grid{}};
    section.stock->source = path;
    section.fields = 0;
    section.where = where;
}

// One key of a format section into format.
void set_format_key(GivenFormat& format, const std::string& key, const Given& given) {
    if (key == "pattern")
        format.pattern = given.text;
    else if (key == "upper")
        format.upper = given.text;
    else
        fail(given.source + ": " + quoted(key) + " is not a format's key (pattern, upper)");
}

// One key of a stock section into its stock, counted in its fields.
void set_stock_key(Section& section, const std::string& key, const Given& given) {
    static const char* const keys[] = {"page", "label", "grid", "corner", "pitch", "radius"};
    int field = -1;
    for (int i = 0; i < 6; ++i)
        if (key == keys[i]) field = i;
    if (field < 0)
        fail(given.source + ": " + quoted(key) +
             " is not a stock's key (page, label, grid, corner, pitch, radius)");
    set_stock_field(*section.stock, key, given);
    section.fields |= 1 << field;
}

// The settings taken as their text is; offset, two of them, apart.
struct SettingKey {
    const char* key;
    std::optional<Given> GivenSettings::*setting;
};
constexpr SettingKey setting_keys[] = {
    {"stock", &GivenSettings::stock},
    {"start", &GivenSettings::start},
    {"preview", &GivenSettings::preview},
    {"valign", &GivenSettings::valign},
    {"home-country", &GivenSettings::home_country},
    {"min-size", &GivenSettings::min_size},
    {"language", &GivenSettings::language},
    {"show", &GivenSettings::show},
};

// One key outside any section into settings.
void set_setting(GivenSettings& settings, const std::string& key, const Given& given) {
    if (key == "offset") {
        const auto pair = parse_pair(given.text, true);
        if (!pair) bad(given, pair_form);
        const std::vector<std::string> words = words_of(given.text);
        settings.x_offset = Given{words[0], given.source, from_file};
        settings.y_offset = Given{words[1], given.source, from_file};
        return;
    }
    for (const SettingKey& each : setting_keys)
        if (key == each.key) {
            settings.*each.setting = given;
            return;
        }
    fail(given.source + ": " + quoted(key) +
         " is not a setting (stock, start, offset, preview, valign, home-country, "
         "min-size, language, show, or a [stock NAME] or [format COUNTRY] section)");
}

std::string read_config(const std::string& path, bool& found) {
    FileBytes file = read_whole_file(path, {.most = max_config_bytes});
    found = file.fault == ReadFault::none;
    switch (file.fault) {
    case ReadFault::none: break;
    case ReadFault::cannot_open:
        // No configuration file is no error.
        if (file.error == ENOENT || file.error == ENOTDIR) return "";
        fail(path + ": " + file.why);
    case ReadFault::cannot_read: fail(path + ": " + file.why);
    case ReadFault::directory:
    case ReadFault::not_regular:
    case ReadFault::not_own:
    case ReadFault::too_large:
        fail(path + ": not a configuration file (a regular file up to 1 MB)");
    }
    return std::move(file.bytes);
}

} // namespace

std::optional<double> parse_offset(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::optional<double> length = parse_length(text);
    if (!length) return std::nullopt;
    return negative ? -*length : *length;
}

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

[[noreturn]] void bad(const Given& given, const std::string& why) {
    fail(given.source + ": " + quoted(given.text) + " " + why);
}

std::optional<int> parse_count(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::optional<std::pair<double, double>> parse_pair(const std::string& text, bool signed_lengths) {
    const std::vector<std::string> words = words_of(text);
    if (words.size() != 2) return std::nullopt;
    const auto a = signed_lengths ? parse_offset(words[0]) : parse_length(words[0]);
    const auto b = signed_lengths ? parse_offset(words[1]) : parse_length(words[1]);
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

ConfigFile parse_config(std::string_view text, const std::string& path) {
    ConfigFile config;
    Section section;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string line(trimmed(text.substr(0, end), blanks));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            end_section(section);
            begin_section(config, section, line, where, path);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            fail(where + ": " + quoted(line) + " is not \"key = value\"");
        const std::string key(trimmed(std::string_view(line).substr(0, equals), blanks));
        const Given given{std::string(trimmed(std::string_view(line).substr(equals + 1), blanks)),
                          where, from_file};
        if (section.format)
            set_format_key(*section.format, key, given);
        else if (section.stock)
            set_stock_key(section, key, given);
        else
            set_setting(config.settings, key, given);
    }
    end_section(section);
    return config;
}

ConfigFile read_config_file(const std::string& path) {
    bool found = false;
    const std::string text = read_config(path, found);
    return found ? parse_config(text, path) : ConfigFile{};
}
