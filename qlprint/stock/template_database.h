// The template database as qlprint uses it: every template file of the
// system's data folders and the user's own, read once and kept in a cache
// that is checked against the files, aliases resolved, and the built-in
// stock preferred to a template of the same name.
#pragma once

#include <string>
#include <string_view>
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

// Reads every template file of the folders. A folder that is not there is
// no error. With a cache path, the database is read from the cache when
// it was made from the same files (names, sizes and times), else read
// from the files and the cache written anew.
Database load_database(const TemplatePlaces& places);
