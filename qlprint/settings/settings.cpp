#include "qlprint/settings/settings.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <strings.h>
#include <utility>

#include "qlprint/diagnostics.h"
#include "qlprint/files.h"
#include "qlprint/length.h"
#include "qlprint/locale/countries.h"
#include "qlprint/stock/stock_names.h"
#include "qlprint/stock/template_database.h"
#include "qlprint/text.h"

namespace {

bool ends_in_png(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The base name must be longer than the ending, so "out.PNG" passes but "dir/.png", whose base
    // is just ".png", does not.
    return base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".png") == 0;
}

// The setting highest in precedence of those given.
const Given* first_of(std::initializer_list<const std::optional<Given>*> sources) {
    // Callers list the sources strongest first. The pointer returned leads into the caller's own
    // GivenSettings, so it is good only as long as that lives.
    for (const std::optional<Given>* source : sources)
        if (*source) return &**source;
    return nullptr;
}

// The home country's code: given's country (a name or code, "none" for
// none), else the locale's territory. Where the country names cannot be
// read, a name is kept as given, to be compared as written.
std::string home_country(const Given* given, const LocaleEnvironment& locale,
                         const std::string& languages) {
    if (!given) {
        // Every country has a built-in format: no need to read the names.
        const std::string territory = locale_territory(locale);
        return built_in_format(territory) ? territory : "";
    }
    if (strcasecmp(given->text.c_str(), "none") == 0) return "";
    const CountryTable& table = country_table();
    if (!table.problem.empty()) return given->text;
    const Country* country = find_country(table, given->text, language_tags(languages));
    if (!country)
        bad(*given, "is not a country known (a name as Germany or Deutschland, or a code as DE "
                    "or DEU; none for no home country)");
    return country->code;
}

// given's format into formats, over one of its country given before.
// A yes or no as people write it, or the kind of picture to draw.
ShowKind show_kind(const Given& given) {
    const char* const yes[] = {"yes", "1", "on", "true"};
    const char* const no[] = {"no", "0", "off", "false"};
    for (const char* word : yes)
        if (strcasecmp(given.text.c_str(), word) == 0) return ShowKind::automatic;
    for (const char* word : no)
        if (strcasecmp(given.text.c_str(), word) == 0) return ShowKind::off;
    if (given.text == "sixels") return ShowKind::sixels;
    if (given.text == "kitty") return ShowKind::kitty;
    if (given.text == "symbols") return ShowKind::symbols;
    bad(given, "is not yes, no, sixels, kitty or symbols");
}

void add_format(std::vector<AddressFormat>& formats, const GivenFormat& given) {
    std::string code = given.code;
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const AddressFormat* built_in = built_in_format(code);
    if (!built_in)
        fail(given.source + ": " + quoted(given.code) +
             " is not a country's code (two letters, as DE or FR)");
    const std::string fault = pattern_fault(given.pattern);
    if (!fault.empty()) fail(given.source + ": the pattern " + quoted(given.pattern) + " " + fault);
    const std::string upper = given.upper.value_or(built_in->upper);
    if (upper.find_first_not_of("NOACDSZX") != std::string::npos)
        fail(given.source + ": upper " + quoted(upper) +
             " names a part that is none (N, O, A, C, D, S, Z, X)");
    const AddressFormat own{code, given.pattern, upper, ""};
    for (AddressFormat& format : formats)
        if (format.code == code) {
            format = own;
            return;
        }
    formats.push_back(own);
}

} // namespace

bool has_no_unit(const std::string& text) {
    // Looks at the last character alone: "1" and "1." have no unit, "1m" has one, and empty text
    // gives false.
    return !text.empty() && ((text.back() >= '0' && text.back() <= '9') || text.back() == '.');
}

bool drop_offset(Settings& settings, int axis, const std::string& why) {
    std::optional<Given>& given = axis == 0 ? settings.x_offset_given : settings.y_offset_given;
    // A lower rank is stronger. An offset from the file (2) is dropped under a stock from the
    // command line (0), but one from the same source as the stock is kept. With the default stock
    // (3) no source is weaker, so nothing is dropped.
    if (!given || given->rank <= settings.stock_rank) return false;
    settings.dropped.push_back(given->source + ": the offset " + quoted(given->text) + " (" +
                               (axis == 0 ? "across" : "down") + ") is dropped: " + why);
    (axis == 0 ? settings.x_offset : settings.y_offset) = 0;
    // Cleared last, because the message above still reads it. A second call for the same axis then
    // finds nothing and returns false.
    given.reset();
    return true;
}

std::string config_path(const SettingsEnvironment& environment) {
    // An empty XDG_CONFIG_HOME fails the test for a slash as well, so it falls through to HOME
    // just like a relative one.
    if (environment.xdg_config_home && environment.xdg_config_home[0] == '/')
        return std::string(environment.xdg_config_home) + "/qlprint/qlprint.conf";
    if (environment.home && *environment.home)
        return std::string(environment.home) + "/.config/qlprint/qlprint.conf";
    return "";
}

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
    if (set(environment.show)) env.show = from(environment.show, "QLPRINT_SHOW");
    if (set(environment.offset)) {
        const Given given = from(environment.offset, "QLPRINT_OFFSET");
        if (!parse_pair(given.text, true)) bad(given, pair_form);
        const std::vector<std::string> words = words_of(given.text);
        env.x_offset = from(words[0].c_str(), "QLPRINT_OFFSET");
        env.y_offset = from(words[1].c_str(), "QLPRINT_OFFSET");
    }
    const std::string path = config_path(environment);
    const ConfigFile config = path.empty() ? ConfigFile{} : read_config_file(path);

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
    if (const Given* given = first_of({&command.show, &env.show, &config.settings.show}))
        settings.show = show_kind(*given);
    settings.home_country = home_country(
        first_of({&command.home_country, &env.home_country, &config.settings.home_country}),
        environment.locale, settings.language);
    for (const auto* formats : {&config.settings.address_formats, &command.address_formats})
        for (const GivenFormat& given : *formats)
            add_format(settings.address_formats, given);
    return settings;
}
