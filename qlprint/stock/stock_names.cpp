/*
 * Turns a typed name into a pointer to one stock, or into a phrase that says why there is none.
 * Names are compared by keys, and the tries run from the surest to the loosest: whole names, then
 * a part alone, then near misses by edit distance. The database callback runs only once the
 * built-in and own stock have failed. The pointer given back points into the catalogue, own or
 * that database, so these must outlive the match.
 */
#include "qlprint/stock/stock_names.h"

#include <algorithm>
#include <set>
#include <utility>

#include "qlprint/text.h"

namespace {

// The most candidates a message names.
constexpr std::size_t most_named = 8;

// Ten names give the first eight and then " and 2 more".
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < most_named; ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > most_named)
        text += " and " + std::to_string(names.size() - most_named) + " more";
    return text;
}

std::string full_key(const Stock& stock) {
    return name_key(stock.brand + stock.part);
}

} // namespace

// "Avery 5160" and "avery-5160" both become "avery5160"; a name of blanks and hyphens alone
// becomes empty.
std::string name_key(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (const char c : folded(name))
        if (c != ' ' && c != '\t' && c != '-' && c != '_') key += c;
    return key;
}

int edit_distance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // One row serves for the whole table: row[j] still holds the value of the letter
            // before in a, and diagonal the one left of that, which the last step overwrote.
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

StockMatch match_stock(const std::string& name, const std::vector<Stock>& own,
                       const std::function<const Database&()>& database) {
    const std::string key = name_key(name);
    // Past this point the key has at least one letter, which the limit for near names relies on.
    if (key.empty()) return {nullptr, "names no stock"};
    // The built-in stock and a user's own, by their names, or the built-in
    // by maker and part.
    for (const Stock& stock : stock_catalogue())
        if (name_key(stock.name) == key || (!stock.brand.empty() && full_key(stock) == key))
            return {&stock, ""};
    for (const Stock& stock : own)
        if (name_key(stock.name) == key) return {&stock, ""};

    const Database& found = database();
    for (const Stock& stock : found.stocks)
        if (full_key(stock) == key) return {&stock, ""};

    // A part alone: the one maker's that has it.
    std::vector<const Stock*> parts;
    for (const Stock& stock : stock_catalogue())
        if (!stock.brand.empty() && name_key(stock.part) == key) parts.push_back(&stock);
    for (const Stock& stock : found.stocks)
        if (name_key(stock.part) == key) parts.push_back(&stock);
    // A user's own stock is not searched by part, so it neither matches here nor makes a part
    // ambiguous.
    if (parts.size() == 1) return {parts[0], ""};
    if (parts.size() > 1) {
        std::vector<std::string> names;
        for (const Stock* stock : parts)
            names.push_back("\"" + stock->name + "\"");
        return {nullptr,
                "is the part of more than one maker: " + joined(names) + "; name the maker too"};
    }

    // The nearest names, by their keys or their parts'.
    std::vector<std::pair<int, std::string>> near;
    auto consider = [&](const Stock& stock, bool by_part) {
        int distance =
            std::min(edit_distance(key, name_key(stock.name)), edit_distance(key, full_key(stock)));
        if (by_part) distance = std::min(distance, edit_distance(key, name_key(stock.part)));
        near.emplace_back(distance, stock.name);
    };
    for (const Stock& stock : stock_catalogue())
        consider(stock, !stock.brand.empty());
    for (const Stock& stock : own)
        consider(stock, false);
    for (const Stock& stock : found.stocks)
        consider(stock, true);
    std::sort(near.begin(), near.end());
    // Near: a third of the name's letters changed at most, and never all.
    const int length = static_cast<int>(key.size());
    // Nine letters allow 3 changes and four allow 1; a single letter allows none, or any other
    // letter would be near it.
    const int within = std::min(std::max(1, length / 3), length - 1);
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const auto& [distance, candidate] : near) {
        // The list is sorted by distance, so the first one too far ends the search.
        if (distance > within || names.size() == 5) break;
        if (seen.insert(candidate).second) names.push_back("\"" + candidate + "\"");
    }
    if (names.empty()) return {nullptr, "is not a stock (qlprint --list-stock lists them)"};
    return {nullptr,
            "is not a stock; the nearest: " + joined(names) + " (qlprint --list-stock lists them)"};
}
