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
// cache or was made from other files than sources, or when one of its
// templates fails the checks a template file's get: then problem, where
// given, says which and why.
bool read_cache_text(std::string_view text, const std::string& sources, Database& database,
                     std::string* problem = nullptr);

// The cache file's text; false when there is none, or it is not a regular
// file of this user's own.
bool read_cache_file(const std::string& path, std::string& text);

// Writes the cache whole (a file beside it, then renamed), making its
// folder; a cache that cannot be written (no room, a file-size limit, a
// folder not writable) is no error, only slower: nothing is left of it,
// and what went wrong comes back. Empty when it was written.
std::string write_cache_file(const std::string& path, const std::string& text);
