// The settings chosen outside the label program's own command line: which
// stock, the label to start at, the printer's offsets and a preview. Each
// comes, highest first, from qlprint's options (+st, +sl, +xo, +yo, +pv),
// the environment, then the configuration file, which can also describe a
// user's own stock:
//
//   stock = 5160
//   start = 14
//   offset = 1m -2m
//   valign = centre
//   home-country = USA
//   language = en
//   min-size = 6
//   show = yes
//   [stock my-sheet]
//   page = 8.5i 11i
//   label = 2.625i 1i
//   grid = 3 10
//   corner = 0.1875i 0.5i
//   pitch = 2.75i 1i
//   radius = 0.0625i
//   [format DE]
//   pattern = %N%n%O%n%A%n%Z %C
//   upper = C
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qlprint/locale/address_format.h"
#include "qlprint/locale/language.h"
#include "qlprint/settings/config_file.h"
#include "qlprint/stock/database.h"
#include "qlprint/stock/stock.h"

// Where a label's lines sit between its top and bottom margins.
enum class VerticalAlign { top, centre, bottom };

// Whether the first page is drawn in the terminal, and how: the kind the
// terminal takes (automatic), or one the user names where it is not told.
enum class ShowKind { off, automatic, sixels, kitty, symbols };

// What the run reads from its environment for them; null when not set.
struct SettingsEnvironment {
    const char* stock = nullptr;   // QLPRINT_STOCK
    const char* start = nullptr;   // QLPRINT_START
    const char* offset = nullptr;  // QLPRINT_OFFSET, "X Y"
    const char* preview = nullptr; // QLPRINT_PREVIEW
    const char* valign = nullptr;  // QLPRINT_VALIGN
    // QLPRINT_HOME_COUNTRY, QLPRINT_MIN_SIZE
    const char* home_country = nullptr;
    const char* min_size = nullptr;
    const char* language = nullptr; // QLPRINT_LANGUAGE
    const char* show = nullptr;     // QLPRINT_SHOW
    // The user's languages otherwise: LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    LocaleEnvironment locale = {};
    const char* xdg_config_home = nullptr;
    const char* xdg_data_dirs = nullptr;  // where the template database is
    const char* xdg_cache_home = nullptr; // where its cache goes
    const char* home = nullptr;
};

struct Settings {
    Stock stock;
    int stock_rank = by_default;
    std::string stock_source;          // "+st", ...; empty for the default
    int start = 1;                     // the first label's cell on the first sheet, from 1
    double x_offset = 0, y_offset = 0; // points, right and down
    std::optional<Given> x_offset_given, y_offset_given; // where each came from
    VerticalAlign valign = VerticalAlign::top; // by default top on the roll, centre on sheets
    std::string preview;                       // a PNG path, or empty
    std::vector<Stock> own_stock;              // from the configuration file
    // Settings of a weaker source dropped because they do not fit the
    // stock a stronger one chose, each said in a line.
    std::vector<std::string> dropped;
    // Files of the template database that were skipped, where it was read.
    std::vector<std::string> notes;
    // Merged addresses: the home country's code (or, where no country
    // names can be read, the name given), whose line is left off; the
    // user's own address formats; no label set smaller than min_size points.
    std::string home_country;
    std::vector<AddressFormat> address_formats;
    double min_size = 6;
    // Which of a vCard's alternatives (ALTID) is printed: a colon list of
    // language tags, by default the locale's; empty: the first.
    std::string language;
    ShowKind show = ShowKind::off;
};

// The configuration file's path: under XDG_CONFIG_HOME, else under HOME's
// .config; empty with neither. A relative XDG_CONFIG_HOME is ignored, as
// the XDG rules say.
std::string config_path(const SettingsEnvironment& environment);

// Whether an offset's text is a bare number, read as inches.
bool has_no_unit(const std::string& text);

// Where the template database and its cache are for this environment.
TemplatePlaces stock_places(const SettingsEnvironment& environment);

// Drops an offset of a weaker source than the stock's, with its line in
// settings.dropped; axis 0 is +xo, 1 is +yo. Whether one was dropped.
bool drop_offset(Settings& settings, int axis, const std::string& why);

// The settings from command (the options' own), the environment and its
// configuration file (a missing file gives none). A bad setting fails with
// its source and value; a start that does not fit the stock chosen by a
// stronger source is dropped (said in dropped) and the first label used.
//
// loaded, where given, is the stock used when no source chooses one: the
// roll a printer has loaded, its source said as where it came from.
struct LoadedStock {
    const Stock* stock = nullptr;
    std::string source; // "the queue lw450"
};
// use says what the stock is chosen for: the calibration page draws
// outlines alone, so it takes a stock that has no room for text.
enum class StockUse { labels, outlines };
Settings resolve_settings(const GivenSettings& command, const SettingsEnvironment& environment,
                          const LoadedStock& loaded = {}, StockUse use = StockUse::labels);
