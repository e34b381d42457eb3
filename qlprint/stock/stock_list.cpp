/*
 * Builds the whole stock listing as one string: a table, then a note on where templates came from
 * or were looked for. Built-in stocks, the user's own and the database's pass in that order
 * through one step, which makes a row of text cells and drops it unless it holds every search
 * word. Column widths depend on the rows that remain, so nothing is laid out until all are
 * gathered.
 */
#include "qlprint/stock/stock_list.h"

#include <algorithm>
#include <array>

#include "qlprint/text.h"

namespace {

// A path without a slash comes back whole.
std::string file_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr std::size_t column_count = 7;
using Row = std::array<std::string, column_count>;

// The label's size and shape for the table: "2.625 x 1 in", "round 1.5 in",
// "62 mm x any".
std::string label_size_text(const Stock& stock) {
    // stock_length picks its unit by this same test, so the suffix always agrees with the figures.
    const bool metric = metric_stock(stock);
    const std::string unit = metric ? " mm" : " in";
    const std::string w = stock_length(stock, stock.label_width),
                      h = stock_length(stock, stock.label_height);
    switch (stock.shape) {
    case Shape::round: return "round " + w + unit;
    case Shape::ellipse: return "ellipse " + w + " x " + h + unit;
    case Shape::cd:
        // The cut is told only where the label's box is smaller than the disc, as in "CD 4.625 in
        // cut to 4 x 4.625 in". The hundredth of a point keeps rounding from making a full disc
        // look cut.
        return "CD " + stock_length(stock, 2 * stock.disc_radius) + unit +
               (stock.label_width < 2 * stock.disc_radius - 0.01 ||
                        stock.label_height < 2 * stock.disc_radius - 0.01
                    ? " cut to " + w + " x " + h + unit
                    : "");
    case Shape::continuous: return w + unit + " x any";
    case Shape::rectangle: break;
    }
    return w + " x " + h + unit;
}

// The grids: "3 x 10", "1 x 2 + 1 x 1", or "roll".
std::string layout_text(const Stock& stock) {
    // A continuous roll does have a grid, which would read "1 x 1", as a die-cut roll's does.
    if (is_continuous(stock)) return "roll";
    std::string text;
    for (const Grid& grid : stock.grids)
        text += (text.empty() ? "" : " + ") + std::to_string(grid.columns) + " x " +
                std::to_string(grid.rows);
    return text;
}

} // namespace

std::string stock_list(const std::vector<Stock>& own, const Database& database,
                       const std::vector<std::string>& folders_searched,
                       const std::vector<std::string>& words) {
    std::vector<Row> rows;
    auto add = [&](const Stock& stock, std::string from, const std::string& categories) {
        std::string description = stock.description;
        // Appended piece by piece: a literal put before a temporary string
        // is a copy that GCC 12 takes for an overlapping one (-Wrestrict).
        if (!stock.alias_of.empty()) {
            if (!description.empty()) description += ' ';
            description += "(as ";
            description += stock.alias_of;
            description += ')';
        }
        // A refused stock stays in the list with its reason. That goes in the last column, which
        // is not padded, so a long reason widens nothing.
        if (!stock.refused.empty()) from += "; cannot be printed: " + stock.refused;
        // The cells must stand in the order of the heading below. A custom page is given by its
        // size: a 252 x 81 point label reads "3.5 x 1.125", a 62 mm continuous roll "62 x roll".
        Row row = {stock.brand.empty() ? "-" : stock.brand,
                   stock.part,
                   stock.page_name == "custom"
                       ? stock_length(stock, stock.page_width) + " x " +
                             (is_continuous(stock) ? std::string("roll")
                                                   : stock_length(stock, stock.page_height))
                       : stock.page_name,
                   label_size_text(stock) + (stock.mirrored ? ", mirrored" : ""),
                   layout_text(stock),
                   description.empty() ? "-" : description,
                   from};
        // Categories are searched though no column shows them. Cells are joined by single blanks
        // in column order, so "Avery 5160" given as one word matches across brand and part. Both
        // sides go through folded to be compared in the same form.
        std::string haystack = categories;
        for (const std::string& cell : row)
            haystack += " " + cell;
        haystack = folded(haystack);
        for (const std::string& word : words)
            if (haystack.find(folded(word)) == std::string::npos) return;
        rows.push_back(row);
    };
    for (const Stock& stock : stock_catalogue()) {
        std::string from = "built-in";
        // Several templates may have given way to one stock; each file is named in turn.
        for (const auto& [name, path] : database.overridden)
            if (name == stock.name) from += ", over " + file_name(path);
        add(stock, from, "");
    }
    for (const Stock& stock : own)
        add(stock, file_name(stock.source), "");
    for (const Stock& stock : database.stocks)
        add(stock, file_name(stock.source), stock.categories);

    const Row heading = {"BRAND", "PART", "PAGE", "LABEL", "LAYOUT", "DESCRIPTION", "FROM"};
    // Widths start from the heading, so a column is never narrower than its title, even with no
    // rows.
    std::array<std::size_t, column_count> widths{};
    for (std::size_t i = 0; i < column_count; ++i)
        widths[i] = character_count(heading[i]);
    for (const Row& row : rows)
        for (std::size_t i = 0; i < column_count; ++i)
            widths[i] = std::max(widths[i], character_count(row[i]));
    std::string table;
    auto put = [&](const Row& row) {
        std::string line;
        for (std::size_t i = 0; i < column_count; ++i) {
            line += row[i];
            // Widths are the largest character_count of each column, so this unsigned subtraction
            // cannot wrap. In a column 8 wide, a cell of 4 gets 6 blanks and one of 8 gets 2.
            if (i + 1 < column_count) line.append(widths[i] - character_count(row[i]) + 2, ' ');
        }
        table += line + "\n";
    };
    put(heading);
    for (const Row& row : rows)
        put(row);

    table += "\n";
    // This asks whether a folder was there, not whether it gave templates: an empty one leads to
    // the other branch with zero counts.
    if (database.folders.empty()) {
        table += "No label template database was found; looked in:\n";
        for (const std::string& folder : folders_searched)
            table += "  " + folder + "\n";
        table += "The built-in stock alone is known. Debian's glabels-data has templates for\n"
                 "most sheets and rolls.\n";
    } else {
        // These totals cover the whole database, whatever the search words left out.
        table += "Templates from (" + std::to_string(database.files) + " files, " +
                 std::to_string(database.stocks.size()) + " templates):\n";
        for (const std::string& folder : database.folders)
            table += "  " + folder + "\n";
        table += "A built-in stock wins over a template of its name.\n";
    }
    // Counts the rows kept from all three sources; with no match the heading still stands and this
    // says "0 stocks hold".
    if (!words.empty())
        table += std::to_string(rows.size()) +
                 (rows.size() == 1 ? " stock holds" : " stocks hold") + " every word given.\n";
    return table;
}
