// The template database as qlprint uses it: every template file of the
// system's data folders and the user's own, read once and kept in a cache
// that is checked against the files, aliases resolved, and the built-in
// stock preferred to a template of the same name.
#pragma once

#include "qlprint/stock/database.h"

// Reads every template file of the folders. A folder that is not there is
// no error. With a cache path, the database is read from the cache when
// it was made from the same files (names, sizes and times), else read
// from the files and the cache written anew.
Database load_database(const TemplatePlaces& places);
