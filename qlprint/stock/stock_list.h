// --list-stock: every stock qlprint knows (built-in, a user's own, the
// template database) as a table whose columns line up, those rows only
// that hold every one of the words given, and where the stock came from.
#pragma once

#include <string>
#include <vector>

#include "qlprint/stock/database.h"
#include "qlprint/stock/stock.h"

// The table: a heading, one row a stock (the built-in first, then own,
// then the database), then where the database was found, or that it was
// not. words (any case) must all appear in a row for it to be listed.
std::string stock_list(const std::vector<Stock>& own, const Database& database,
                       const std::vector<std::string>& folders_searched,
                       const std::vector<std::string>& words);
