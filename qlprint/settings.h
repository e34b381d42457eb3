// The settings chosen outside the label program's own command line: which
// stock, the label to start at, the printer's offsets and a preview. Each
// comes, highest first, from qlprint's options (+st, +sl, +xo, +yo, +pv),
// the environment, then the configuration file, which can also describe a
// user's own stock:
//
//   stock = 5160
//   start = 14
//   offset = 1m -2m
//   [stock my-sheet]
//   page = 8.5i 11i
//   label = 2.625i 1i
//   grid = 3 10
//   corner = 0.1875i 0.5i
//   pitch = 2.75i 1i
//   radius = 0.0625i
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qlprint/stock.h"

// One setting's text as given, with where it came from for messages:
// "+st", "QLPRINT_STOCK", ".../qlprint.conf:3".
struct Given {
    std::string text;
    std::string source;
};

// The settings of one source; none for those it does not give.
struct GivenSettings {
    std::optional<Given> stock, start, x_offset, y_offset, preview;
};

// What the run reads from its environment for them; null when not set.
struct SettingsEnvironment {
    const char* stock = nullptr;   // QLPRINT_STOCK
    const char* start = nullptr;   // QLPRINT_START
    const char* offset = nullptr;  // QLPRINT_OFFSET, "X Y"
    const char* preview = nullptr; // QLPRINT_PREVIEW
    const char* xdg_config_home = nullptr;
    const char* home = nullptr;
};

struct Settings {
    Stock stock;
    int start = 1;                     // the first label's cell on the first sheet, from 1
    double x_offset = 0, y_offset = 0; // points, right and down
    std::string preview;               // a PNG path, or empty
    std::vector<Stock> own_stock;      // from the configuration file
};

// The configuration file's path: under XDG_CONFIG_HOME, else under HOME's
// .config; empty with neither.
std::string config_path(const SettingsEnvironment& environment);

struct ConfigFile {
    GivenSettings settings;
    std::vector<Stock> own_stock;
};

// The file's text, named path in messages; a broken line fails, naming it.
ConfigFile parse_config(std::string_view text, const std::string& path);

// A length with an optional sign, as the offsets take it.
std::optional<double> parse_offset(std::string_view text);

// The settings from command (the options' own), the environment and its
// configuration file (a missing file gives none). A bad setting fails with
// its source and value.
Settings resolve_settings(const GivenSettings& command, const SettingsEnvironment& environment);
