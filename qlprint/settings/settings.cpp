#include "qlprint/settings/settings.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <strings.h>
#include <utility>

#include "qlprint/diagnostics.h"
#include "qlprint/files.h"
#include "qlprint/length.h"
#include "qlprint/stock/stock_names.h"
#include "qlprint/stock/template_database.h"
#include "qlprint/text.h"

namespace {

// A length with an optional sign, as the offsets take it.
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

// A configuration file is a few lines; anything larger is not one.
constexpr long max_config_bytes = 1 << 20;

// The blanks trimmed around a line, a key and a value; a CR of a CR LF
// line end with them.
constexpr std::string_view blanks = " \t\r";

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

// Two lengths: "X Y".
std::optional<std::pair<double, double>> parse_pair(const std::string& text, bool signed_lengths) {
    const std::vector<std::string> words = words_of(text);
    if (words.size() != 2) return std::nullopt;
    const auto a = signed_lengths ? parse_offset(words[0]) : parse_length(words[0]);
    const auto b = signed_lengths ? parse_offset(words[1]) : parse_length(words[1]);
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

constexpr const char* length_form = "is not a length (a number, then i, c, m or p)";
constexpr const char* pair_form = "is not two lengths \"X Y\" (a number, then i, c, m or p)";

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

bool ends_in_png(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".png") == 0;
}

// The setting highest in precedence of those given.
const Given* first_of(std::initializer_list<const std::optional<Given>*> sources) {
    for (const std::optional<Given>* source : sources)
        if (*source) return &**source;
    return nullptr;
}

} // namespace

bool has_no_unit(const std::string& text) {
    return !text.empty() && ((text.back() >= '0' && text.back() <= '9') || text.back() == '.');
}

bool drop_offset(Settings& settings, int axis, const std::string& why) {
    std::optional<Given>& given = axis == 0 ? settings.x_offset_given : settings.y_offset_given;
    if (!given || given->rank <= settings.stock_rank) return false;
    settings.dropped.push_back(given->source + ": the offset " + quoted(given->text) + " (" +
                               (axis == 0 ? "across" : "down") + ") is dropped: " + why);
    (axis == 0 ? settings.x_offset : settings.y_offset) = 0;
    given.reset();
    return true;
}

std::string config_path(const SettingsEnvironment& environment) {
    if (environment.xdg_config_home && environment.xdg_config_home[0] == '/')
        return std::string(environment.xdg_config_home) + "/qlprint/qlprint.conf";
    if (environment.home && *environment.home)
        return std::string(environment.home) + "/.config/qlprint/qlprint.conf";
    return "";
}

namespace {

struct ConfigFile {
    GivenSettings settings;
    std::vector<Stock> own_stock;
};

// The file's text, named path in messages; a broken line fails, naming it.
ConfigFile parse_config(std::string_view text, const std::string& path) {
    ConfigFile config;
    Stock* stock = nullptr; // the stock section being read
    int fields = 0;
    std::string section_where;
    int number = 0;
    auto end_section = [&] {
        if (stock) check_stock(*stock, fields, section_where);
        stock = nullptr;
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string line(trimmed(text.substr(0, end), blanks));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            end_section();
            const std::vector<std::string> words =
                line.back() == ']' ? words_of(std::string_view(line).substr(1, line.size() - 2))
                                   : std::vector<std::string>{};
            if (words.size() != 2 || words[0] != "stock")
                fail(where + ": " + quoted(line) + " is not a section \"[stock NAME]\"");
            const std::string& name = words[1];
            bool taken = find_stock(name) != nullptr;
            for (const Stock& own : config.own_stock)
                taken = taken || own.name == name;
            if (taken) fail(where + ": stock " + quoted(name) + " is already defined");
            config.own_stock.push_back(Stock{});
            stock = &config.own_stock.back();
            stock->name = stock->part = name;
            stock->grids = {Grid{}};
            stock->source = path;
            fields = 0;
            section_where = where;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            fail(where + ": " + quoted(line) + " is not \"key = value\"");
        const std::string key(trimmed(std::string_view(line).substr(0, equals), blanks));
        const Given given{std::string(trimmed(std::string_view(line).substr(equals + 1), blanks)),
                          where, from_file};
        if (stock) {
            static const char* const keys[] = {"page",   "label", "grid",
                                               "corner", "pitch", "radius"};
            int field = -1;
            for (int i = 0; i < 6; ++i)
                if (key == keys[i]) field = i;
            if (field < 0)
                fail(where + ": " + quoted(key) +
                     " is not a stock's key (page, label, grid, corner, pitch, radius)");
            set_stock_field(*stock, key, given);
            fields |= 1 << field;
        } else if (key == "stock") {
            config.settings.stock = given;
        } else if (key == "start") {
            config.settings.start = given;
        } else if (key == "offset") {
            const auto pair = parse_pair(given.text, true);
            if (!pair) bad(given, pair_form);
            const std::vector<std::string> words = words_of(given.text);
            config.settings.x_offset = Given{words[0], where, from_file};
            config.settings.y_offset = Given{words[1], where, from_file};
        } else if (key == "preview") {
            config.settings.preview = given;
        } else if (key == "valign") {
            config.settings.valign = given;
        } else if (key == "home-country") {
            config.settings.home_country = given;
        } else if (key == "min-size") {
            config.settings.min_size = given;
        } else if (key == "language") {
            config.settings.language = given;
        } else {
            fail(where + ": " + quoted(key) +
                 " is not a setting (stock, start, offset, preview, valign, home-country, "
                 "min-size, language, or a [stock NAME] section)");
        }
    }
    end_section();
    return config;
}

} // namespace

TemplatePlaces stock_places(const SettingsEnvironment& environment) {
    return template_places(environment.xdg_data_dirs, environment.xdg_config_home,
                           environment.xdg_cache_home, environment.home);
}

Settings resolve_settings(const GivenSettings& command, const SettingsEnvironment& environment,
                          const LoadedStock& loaded, StockUse use) {
    GivenSettings env;
    // An empty variable is one not set, as the print system's own are.
    auto set = [](const char* value) { return value && *value; };
    auto from = [](const char* value, const char* name) {
        return Given{value, name, from_environment};
    };
    if (set(environment.stock)) env.stock = from(environment.stock, "QLPRINT_STOCK");
    if (set(environment.start)) env.start = from(environment.start, "QLPRINT_START");
    if (set(environment.preview)) env.preview = from(environment.preview, "QLPRINT_PREVIEW");
    if (set(environment.valign)) env.valign = from(environment.valign, "QLPRINT_VALIGN");
    if (set(environment.home_country))
        env.home_country = from(environment.home_country, "QLPRINT_HOME_COUNTRY");
    if (set(environment.min_size)) env.min_size = from(environment.min_size, "QLPRINT_MIN_SIZE");
    if (set(environment.language)) env.language = from(environment.language, "QLPRINT_LANGUAGE");
    if (set(environment.offset)) {
        const Given given = from(environment.offset, "QLPRINT_OFFSET");
        if (!parse_pair(given.text, true)) bad(given, pair_form);
        const std::vector<std::string> words = words_of(given.text);
        env.x_offset = from(words[0].c_str(), "QLPRINT_OFFSET");
        env.y_offset = from(words[1].c_str(), "QLPRINT_OFFSET");
    }
    ConfigFile config;
    const std::string path = config_path(environment);
    if (!path.empty()) {
        bool found = false;
        const std::string text = read_config(path, found);
        if (found) config = parse_config(text, path);
    }

    Settings settings;
    settings.own_stock = config.own_stock;
    settings.stock = loaded.stock ? *loaded.stock : default_stock();
    if (loaded.stock) settings.stock_source = loaded.source;
    if (const Given* given = first_of({&command.stock, &env.stock, &config.settings.stock})) {
        std::optional<Database> database;
        const StockMatch match =
            match_stock(given->text, settings.own_stock, [&]() -> const Database& {
                if (!database) database = load_database(stock_places(environment));
                return *database;
            });
        if (database)
            for (const std::string& note : database->notes)
                settings.notes.push_back(note);
        if (!match.stock) bad(*given, match.problem);
        const bool drawn = use == StockUse::outlines && outlines_drawable(*match.stock);
        if (!match.stock->refused.empty() && !drawn)
            bad(*given, "is " + match.stock->name + " (" + match.stock->source +
                            "), which qlprint cannot print: " + match.stock->refused);
        settings.stock = *match.stock;
        settings.stock_rank = given->rank;
        settings.stock_source = given->source;
    }
    if (const Given* given = first_of({&command.start, &env.start, &config.settings.start})) {
        const auto start = parse_count(given->text);
        const int count = labels_per_sheet(settings.stock);
        const std::string range =
            "(1 to " + std::to_string(count) + " on " + settings.stock.name + ")";
        if (start && *start > count && given->rank > settings.stock_rank)
            settings.dropped.push_back(given->source + ": the start " + quoted(given->text) +
                                       " is dropped: it is not a label of " + settings.stock.name +
                                       " from " + settings.stock_source + " " + range);
        else if (!start || *start < 1 || *start > count)
            bad(*given,
                std::string(has_own_cells(settings.stock) && !one_label_a_page(settings.stock)
                                ? "is not a label of the sheet "
                                : "is not a label of the page ") +
                    range);
        else
            settings.start = *start;
    }
    const struct {
        const std::optional<Given>* sources[3];
        double* offset;
        std::optional<Given>* chosen;
    } offsets[] = {
        {{&command.x_offset, &env.x_offset, &config.settings.x_offset},
         &settings.x_offset,
         &settings.x_offset_given},
        {{&command.y_offset, &env.y_offset, &config.settings.y_offset},
         &settings.y_offset,
         &settings.y_offset_given},
    };
    for (const auto& offset : offsets) {
        const Given* given = first_of({offset.sources[0], offset.sources[1], offset.sources[2]});
        if (!given) continue;
        const auto length = parse_offset(given->text);
        if (!length) bad(*given, "is not an offset (a length with an optional sign)");
        *offset.offset = *length;
        *offset.chosen = *given;
    }
    if (const Given* given = first_of({&command.preview, &env.preview, &config.settings.preview})) {
        if (given->text.empty()) bad(*given, "names no file");
        if (!ends_in_png(given->text)) bad(*given, "is not a PNG file's name (FILE.png)");
        settings.preview = given->text;
    }
    settings.valign = has_own_cells(settings.stock) ? VerticalAlign::centre : VerticalAlign::top;
    if (const Given* given = first_of({&command.valign, &env.valign, &config.settings.valign})) {
        if (given->text == "top")
            settings.valign = VerticalAlign::top;
        else if (given->text == "centre" || given->text == "center")
            settings.valign = VerticalAlign::centre;
        else if (given->text == "bottom")
            settings.valign = VerticalAlign::bottom;
        else
            bad(*given, "is not a vertical alignment (top, centre or bottom)");
    }
    if (const Given* given =
            first_of({&command.home_country, &env.home_country, &config.settings.home_country}))
        settings.home_country = given->text;
    if (const Given* given =
            first_of({&command.min_size, &env.min_size, &config.settings.min_size})) {
        char* end = nullptr;
        const double size = std::strtod(given->text.c_str(), &end);
        if (given->text.empty() || *end != '\0' || !(size >= 1 && size <= 100))
            bad(*given, "is not a font size in points (1 to 100)");
        settings.min_size = size;
    }
    settings.language = locale_languages(environment.locale);
    if (const Given* given =
            first_of({&command.language, &env.language, &config.settings.language})) {
        if (!is_language_list(given->text))
            bad(*given, "is not a language (a tag as en, de-AT or ja, or a list of them "
                        "between colons)");
        settings.language = given->text;
    }
    return settings;
}
