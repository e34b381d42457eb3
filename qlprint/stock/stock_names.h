// Stock by the names on the box: "Avery 5160", "avery-5160", "5160" where
// one maker alone has that part, an alias such as 8160; case, blanks,
// hyphens and underlines do not matter. An ambiguous name lists the
// candidates; an unknown one suggests the nearest.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qlprint/stock/database.h"
#include "qlprint/stock/stock.h"

// The name as it is compared: case-folded (by Unicode's rules), without
// blanks, '-' or '_'.
std::string name_key(std::string_view name);

// What a name gives: the stock, or why there is none ("is ambiguous: ...",
// "is not a stock; the nearest: ..."). A template that cannot be printed
// is found, with its refused reason for the caller to give.
struct StockMatch {
    const Stock* stock = nullptr;
    std::string problem;
};

// Looks for name among the built-in stock, then own (a user's), then the
// database, which database() reads only when the first two have no such
// name.
StockMatch match_stock(const std::string& name, const std::vector<Stock>& own,
                       const std::function<const Database&()>& database);

// The edit distance of two keys (insertions, deletions, substitutions).
int edit_distance(std::string_view a, std::string_view b);
