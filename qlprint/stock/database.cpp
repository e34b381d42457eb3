/*
 * Turns environment values, passed in as plain strings, into the ordered folders to search and one
 * cache path, without touching the disk. A null, empty or relative value counts as unset.
 */
#include "qlprint/stock/database.h"

#include <algorithm>

namespace {

bool absolute(const char* path) {
    return path && path[0] == '/';
}

} // namespace

TemplatePlaces template_places(const char* xdg_data_dirs, const char* xdg_config_home,
                               const char* xdg_cache_home, const char* home) {
    TemplatePlaces places;
    const bool has_home = absolute(home);
    if (absolute(xdg_config_home))
        places.folders.push_back(std::string(xdg_config_home) + "/libglabels/templates");
    else if (has_home)
        places.folders.push_back(std::string(home) + "/.config/libglabels/templates");
    // The default stands in only for a null or empty list; one holding nothing but relative
    // entries adds no folder.
    const std::string data =
        xdg_data_dirs && *xdg_data_dirs ? xdg_data_dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= data.size()) {
        std::size_t end = data.find(':', start);
        if (end == std::string::npos) end = data.size();
        std::string dir = data.substr(start, end - start);
        // "/usr/share/" and "/usr/share" must give the same folder, or the duplicate check below
        // misses it. A lone "/" is kept.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (!dir.empty() && dir[0] == '/') {
            const std::string folder = dir + "/libglabels-3.0/templates";
            // A repeated folder keeps its first, stronger place.
            if (std::find(places.folders.begin(), places.folders.end(), folder) ==
                places.folders.end())
                places.folders.push_back(folder);
        }
        start = end + 1;
    }
    if (absolute(xdg_cache_home))
        places.cache = std::string(xdg_cache_home) + "/qlprint/templates";
    else if (has_home)
        places.cache = std::string(home) + "/.cache/qlprint/templates";
    return places;
}
