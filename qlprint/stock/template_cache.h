// The template database kept between runs: reading and indexing some forty
// XML files costs more than a run should, so the result is written to a
// file of the user's cache, with the list of files (sizes and times) it
// was made from, and read back while they are the same.
#pragma once

#include <string>
#include <string_view>

#include "qlprint/stock/database.h"

// The cache's text for database, made from the files that sources lists.
std::string cache_text(const Database& database, const std::string& sources);

// The database back from a cache's text; false when the text is not a
// cache or was made from other files than sources.
bool read_cache_text(std::string_view text, const std::string& sources, Database& database);

// The cache file's text; false when there is none, or it is not a regular
// file of this user's own.
bool read_cache_file(const std::string& path, std::string& text);

// Writes the cache whole (a file beside it, then renamed), making its
// folder; a cache that cannot be written is no error, only slower.
void write_cache_file(const std::string& path, const std::string& text);
