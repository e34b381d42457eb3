// The template database as plain data: the stocks it gave, and where it is
// looked for. What reads it (template_database.h) and what keeps it
// between runs (template_cache.h) hand it on in this shape; the stages
// that only use it need nothing more.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qlprint/stock/stock.h"

// Where the database is looked for.
struct TemplatePlaces {
    std::vector<std::string> folders; // the strongest first: the user's, then the system's
    std::string cache;                // the cache file's path; empty for none
};

// The folders of XDG_DATA_DIRS (default /usr/local/share:/usr/share), each
// with libglabels-3.0/templates, after the user's own,
// $XDG_CONFIG_HOME/libglabels/templates (else under HOME's .config); the
// cache $XDG_CACHE_HOME/qlprint/templates (else under HOME's .cache).
// Relative directories are ignored, as the XDG rules say.
TemplatePlaces template_places(const char* xdg_data_dirs, const char* xdg_config_home,
                               const char* xdg_cache_home, const char* home);

// The database as qlprint uses it.
struct Database {
    std::vector<Stock> stocks;      // every template, aliases resolved, refused ones kept
    std::vector<std::string> notes; // a file or templates of one skipped, one line a file
    // Built-in stocks that a template of the same name gave way to, with
    // the file it came from.
    std::vector<std::pair<std::string, std::string>> overridden;
    std::vector<std::string> folders; // those that were there
    int files = 0;                    // template files read
};
