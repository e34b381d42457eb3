/*
 * Holds the built-in label layouts and the arithmetic on them, with lengths kept in points and
 * turned into inches or millimetres only for display. The first catalogue entry is the default
 * roll, and is_sheet recognises sheets by comparing names with it. cell_of places a label from the
 * corner and the pitch, and stock_problem uses it to test a layout.
 */
#include "qlprint/stock.h"

#include <cstdio>

#include "qlprint/length.h"

namespace {

constexpr double inch = points_per_inch;
constexpr double mm = points_per_inch / 25.4;

constexpr double letter_width = 8.5 * inch, letter_height = 11 * inch;
constexpr double a4_width = 210 * mm, a4_height = 297 * mm;

// The corner that centres count labels of size at pitch on a page extent.
constexpr double centred(double extent, int count, double pitch, double size) {
    // The labels span count - 1 pitches plus one label, and half of what remains is the margin.
    // For L7160 across that is (210 - (2 * 66.04 + 63.5)) / 2 = 7.21 mm.
    return (extent - ((count - 1) * pitch + size)) / 2;
}

// Published sheet layouts; the A4 sheets are centred on the page.
const std::vector<Stock> catalogue = {
    {"roll-4x1", "4x1in", 4 * inch, 1 * inch, 4 * inch, 1 * inch, 1, 1, 0, 0, 4 * inch, 1 * inch,
     0},
    {"5160", "Letter", letter_width, letter_height, 2.625 * inch, 1 * inch, 3, 10, 0.1875 * inch,
     0.5 * inch, 2.75 * inch, 1 * inch, 0.0625 * inch},
    {"5161", "Letter", letter_width, letter_height, 4 * inch, 1 * inch, 2, 10, 0.15625 * inch,
     0.5 * inch, 4.1875 * inch, 1 * inch, 0.0625 * inch},
    {"5163", "Letter", letter_width, letter_height, 4 * inch, 2 * inch, 2, 5, 0.15625 * inch,
     0.5 * inch, 4.1875 * inch, 2 * inch, 0.0625 * inch},
    {"L7160", "A4", a4_width, a4_height, 63.5 * mm, 38.1 * mm, 3, 7,
     centred(a4_width, 3, 66.04 * mm, 63.5 * mm), centred(a4_height, 7, 38.1 * mm, 38.1 * mm),
     66.04 * mm, 38.1 * mm, 1.5 * mm},
    {"L7163", "A4", a4_width, a4_height, 99.1 * mm, 38.1 * mm, 2, 7,
     centred(a4_width, 2, 101.6 * mm, 99.1 * mm), centred(a4_height, 7, 38.1 * mm, 38.1 * mm),
     101.6 * mm, 38.1 * mm, 1.5 * mm},
    {"L7159", "A4", a4_width, a4_height, 63.5 * mm, 33.9 * mm, 3, 8,
     centred(a4_width, 3, 66.04 * mm, 63.5 * mm), centred(a4_height, 8, 33.9 * mm, 33.9 * mm),
     66.04 * mm, 33.9 * mm, 1.5 * mm},
};

std::string inches(double points) {
    char text[32];
    // %g drops trailing zeros and rounds to six digits, so 2.625 and 1 print just like that,
    // without the residue of the conversion to points.
    std::snprintf(text, sizeof text, "%g", points / inch);
    return text;
}

std::string millimetres(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", points / mm);
    return text;
}

// A4 stock is measured in millimetres, the rest in inches.
std::string size_text(const Stock& stock) {
    // Goes by the page's name, so a page with another name is shown in inches whatever its size.
    if (stock.page_name == "A4")
        return millimetres(stock.label_width) + " x " + millimetres(stock.label_height) + " mm";
    return inches(stock.label_width) + " x " + inches(stock.label_height) + " in";
}

} // namespace

const std::vector<Stock>& stock_catalogue() {
    return catalogue;
}

const Stock& default_stock() {
    // The order of the catalogue matters: another entry put first would become the default and
    // change what is_sheet answers.
    return catalogue.front();
}

const Stock* find_stock(const std::string& name, const std::vector<Stock>& extra) {
    // The catalogue is searched first, so a stock in extra cannot replace a built-in one of the
    // same name. A pointer into extra is good only while that vector is unchanged.
    for (const Stock& stock : catalogue)
        if (stock.name == name) return &stock;
    for (const Stock& stock : extra)
        if (stock.name == name) return &stock;
    return nullptr;
}

int labels_per_sheet(const Stock& stock) {
    return stock.columns * stock.rows;
}

bool is_sheet(const Stock& stock) {
    return stock.name != default_stock().name;
}

Cell cell_of(const Stock& stock, int index) {
    // index counts from 0, across and then down. On 5160, index 13 is column 1, row 4, with its
    // corner at 0.1875 + 2.75 = 2.9375 inches across and 0.5 + 4 = 4.5 down. columns must not be
    // zero.
    const int column = index % stock.columns, row = index / stock.columns;
    return {stock.left + column * stock.pitch_x, stock.top + row * stock.pitch_y, stock.label_width,
            stock.label_height};
}

std::string stock_problem(const Stock& stock) {
    // Written as a negated test so that NaN is refused as well as zero and negative sizes.
    if (!(stock.page_width > 0 && stock.page_height > 0)) return "the page has no size";
    if (!(stock.label_width > 0 && stock.label_height > 0)) return "the label has no size";
    // Has to come before cell_of is called below, which divides by columns.
    if (stock.columns < 1 || stock.rows < 1 || stock.columns > 100 || stock.rows > 100)
        return "columns and rows must be 1 to 100";
    // The pitch counts only where there is a second label to overlap. A pitch equal to the label's
    // size is fine, as with the rows of 5160.
    if ((stock.columns > 1 && stock.pitch_x < stock.label_width) ||
        (stock.rows > 1 && stock.pitch_y < stock.label_height))
        return "the pitch is smaller than the label, so labels overlap";
    // A rounding hair over the edge is the published layout's, not an error.
    constexpr double slack = 0.01;
    // With the pitches checked, the last cell reaches furthest right and down, so it stands for
    // all. On 5160 it ends at 8.3125 by 10.5 inches, inside 8.5 by 11.
    const Cell last = cell_of(stock, labels_per_sheet(stock) - 1);
    if (stock.left < -slack || stock.top < -slack ||
        last.x + last.width > stock.page_width + slack ||
        last.y + last.height > stock.page_height + slack)
        return "the labels do not fit on the page";
    return "";
}

std::string stock_table(const std::vector<Stock>& extra) {
    std::string table;
    char line[160];
    std::snprintf(line, sizeof line, "%-12s %-8s %-20s %s\n", "stock", "page", "label", "a sheet");
    table += line;
    std::vector<const Stock*> all;
    for (const Stock& stock : catalogue)
        all.push_back(&stock);
    for (const Stock& stock : extra)
        all.push_back(&stock);
    for (const Stock* stock : all) {
        // The text from size_text is a temporary that lives until this statement ends, long enough
        // for snprintf to read it.
        std::snprintf(line, sizeof line, "%-12s %-8s %-20s %d\n", stock->name.c_str(),
                      stock->page_name.c_str(), size_text(*stock).c_str(),
                      labels_per_sheet(*stock));
        table += line;
    }
    return table;
}
