#include "qlprint/stock/stock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qlprint/length.h"

namespace {

constexpr double inch = points_per_inch;
constexpr double mm = points_per_mm;

constexpr double letter_width = 8.5 * inch, letter_height = 11 * inch;
constexpr double a4_width = 210 * mm, a4_height = 297 * mm;

// The corner that centres count labels of size at pitch on a page extent.
constexpr double centred(double extent, int count, double pitch, double size) {
    return (extent - ((count - 1) * pitch + size)) / 2;
}

Stock sheet(const char* part, const char* description, bool a4, double width, double height,
            Grid grid, double radius) {
    Stock stock;
    stock.name = stock.part = part;
    stock.brand = "Avery";
    stock.description = description;
    stock.page_name = a4 ? "A4" : "Letter";
    stock.page_width = a4 ? a4_width : letter_width;
    stock.page_height = a4 ? a4_height : letter_height;
    stock.label_width = width;
    stock.label_height = height;
    stock.grids = {grid};
    stock.corner_radius = radius;
    stock.source = "built-in";
    return stock;
}

Stock roll() {
    Stock stock;
    stock.name = stock.part = "roll-4x1";
    stock.description = "4 x 1 in labels on a roll, one a page";
    stock.page_name = "4x1in";
    stock.page_width = stock.label_width = 4 * inch;
    stock.page_height = stock.label_height = 1 * inch;
    stock.grids = {Grid{1, 1, 0, 0, 4 * inch, 1 * inch}};
    stock.page_from_options = true;
    stock.source = "built-in";
    return stock;
}

// A roll printer's die-cut label, one a page, printed along its length:
// the page is the label as it reads, width the longer side. The printer
// feeds most of them the other way round; the print server turns the page.
Stock roll_label(const char* brand, const char* part, const char* description, double width,
                 double height, double radius) {
    Stock stock;
    stock.brand = brand;
    stock.part = part;
    stock.name = std::string(brand) + " " + part;
    stock.description = description;
    stock.categories = "label roll";
    stock.page_name = "custom";
    stock.page_width = stock.label_width = width;
    stock.page_height = stock.label_height = height;
    stock.grids = {Grid{1, 1, 0, 0, width, height}};
    stock.corner_radius = radius;
    stock.source = "built-in";
    return stock;
}

// A continuous roll of a width, cut to each label's length.
Stock continuous_roll(const char* brand, const char* part, const char* description, double width) {
    Stock stock = roll_label(brand, part, description, width, 0, 0);
    stock.shape = Shape::continuous;
    stock.page_height = stock.label_height = 0;
    stock.min_length = 0.5 * inch;
    stock.max_length = max_length_points;
    stock.grids = {Grid{1, 1, 0, 0, width, 0}};
    return stock;
}

// A QL roll fed the way its labels read: the driver prints nothing within
// 8.4 points of a label's leading and trailing ends, inside qlprint's own
// sixteenth of an inch above and below the text. (The rolls fed the other
// way have those ends at the text's sides, a quarter inch off.)
Stock fed_as_read(Stock stock) {
    stock.least_margin = 3 * mm;
    return stock;
}

// Published sheet layouts, checked against the maker's figures; the A4
// sheets are centred on the page.
const std::vector<Stock> catalogue = {
    roll(),
    sheet("5160", "Address Labels", false, 2.625 * inch, 1 * inch,
          {3, 10, 0.1875 * inch, 0.5 * inch, 2.75 * inch, 1 * inch}, 0.0625 * inch),
    sheet("5161", "Address Labels", false, 4 * inch, 1 * inch,
          {2, 10, 0.15625 * inch, 0.5 * inch, 4.1875 * inch, 1 * inch}, 0.0625 * inch),
    sheet("5163", "Shipping Labels", false, 4 * inch, 2 * inch,
          {2, 5, 0.15625 * inch, 0.5 * inch, 4.1875 * inch, 2 * inch}, 0.0625 * inch),
    sheet("L7160", "Address Labels", true, 63.5 * mm, 38.1 * mm,
          {3, 7, centred(a4_width, 3, 66.04 * mm, 63.5 * mm),
           centred(a4_height, 7, 38.1 * mm, 38.1 * mm), 66.04 * mm, 38.1 * mm},
          1.5 * mm),
    sheet("L7163", "Address Labels", true, 99.1 * mm, 38.1 * mm,
          {2, 7, centred(a4_width, 2, 101.6 * mm, 99.1 * mm),
           centred(a4_height, 7, 38.1 * mm, 38.1 * mm), 101.6 * mm, 38.1 * mm},
          1.5 * mm),
    sheet("L7159", "Address Labels", true, 63.5 * mm, 33.9 * mm,
          {3, 8, centred(a4_width, 3, 66.04 * mm, 63.5 * mm),
           centred(a4_height, 8, 33.9 * mm, 33.9 * mm), 66.04 * mm, 33.9 * mm},
          1.5 * mm),
    // The rolls of the common label printers, by the makers' sizes, which
    // the drivers' page sizes match within a millimetre (the LabelWriter's
    // w79h252 is 78.96 x 252 pt, the QL's 29x90mm 82 x 255 pt).
    roll_label("Dymo", "30252", "Address Labels, 1-1/8 x 3-1/2 in", 3.5 * inch, 1.125 * inch,
               0.0625 * inch),
    roll_label("Dymo", "30320", "Address Labels, 1-1/8 x 3-1/2 in", 3.5 * inch, 1.125 * inch,
               0.0625 * inch),
    roll_label("Dymo", "30321", "Large Address Labels, 1-4/10 x 3-1/2 in", 3.5 * inch, 1.4 * inch,
               0.0625 * inch),
    roll_label("Dymo", "30256", "Shipping Labels, 2-5/16 x 4 in", 4 * inch, 2.3125 * inch,
               0.0625 * inch),
    roll_label("Dymo", "99010", "Standard Address Labels, 28 x 89 mm", 89 * mm, 28 * mm, 1.5 * mm),
    roll_label("Dymo", "99012", "Large Address Labels, 36 x 89 mm", 89 * mm, 36 * mm, 1.5 * mm),
    roll_label("Brother", "DK-11201", "Standard Address Labels, 29 x 90 mm", 90 * mm, 29 * mm,
               1.5 * mm),
    roll_label("Brother", "DK-11208", "Large Address Labels, 38 x 90 mm", 90 * mm, 38 * mm,
               1.5 * mm),
    fed_as_read(roll_label("Brother", "DK-11209", "Small Address Labels, 62 x 29 mm", 62 * mm,
                           29 * mm, 1.5 * mm)),
    fed_as_read(continuous_roll("Brother", "DK-22205", "Continuous Paper Tape, 62 mm", 62 * mm)),
};

// Published figures are rounded: labels that overlap by less than half a
// millimetre are the layout's own and print right.
constexpr double overlap_slack = 0.5 * mm;

bool overlap(const Stock& stock, const Cell& a, const Cell& b) {
    constexpr double slack = overlap_slack;
    const bool boxes = a.x + slack < b.x + b.width && b.x + slack < a.x + a.width &&
                       a.y + slack < b.y + b.height && b.y + slack < a.y + a.height;
    if (!boxes || (stock.shape != Shape::round && stock.shape != Shape::cd)) return boxes;
    // Discs whose squares overlap may still stand apart.
    const double radius = stock.shape == Shape::cd ? stock.disc_radius : stock.label_width / 2;
    const double dx = (a.x + a.width / 2) - (b.x + b.width / 2),
                 dy = (a.y + a.height / 2) - (b.y + b.height / 2);
    return std::sqrt(dx * dx + dy * dy) + slack < 2 * radius;
}

// A whole multiple of 1/64 inch, to a hair.
bool inch_figure(double points) {
    const double steps = points / inch * 64;
    return std::abs(steps - std::round(steps)) < 0.01;
}

} // namespace

const std::vector<Stock>& stock_catalogue() {
    return catalogue;
}

const Stock& default_stock() {
    return catalogue.front();
}

const Stock* find_stock(const std::string& name, const std::vector<Stock>& extra) {
    for (const Stock& stock : catalogue)
        if (stock.name == name) return &stock;
    for (const Stock& stock : extra)
        if (stock.name == name) return &stock;
    return nullptr;
}

int labels_per_sheet(const Stock& stock) {
    int count = 0;
    for (const Grid& grid : stock.grids)
        count += grid.columns * grid.rows;
    return count;
}

bool has_own_cells(const Stock& stock) {
    return !stock.page_from_options && stock.shape != Shape::continuous;
}

bool is_continuous(const Stock& stock) {
    return stock.shape == Shape::continuous;
}

bool one_label_a_page(const Stock& stock) {
    if (!has_own_cells(stock) || labels_per_sheet(stock) != 1) return false;
    const Cell cell = cell_of(stock, 0);
    constexpr double slack = 0.5 * points_per_mm;
    return std::abs(cell.x) < slack && std::abs(cell.y) < slack &&
           std::abs(cell.width - stock.page_width) < slack &&
           std::abs(cell.height - stock.page_height) < slack;
}

std::vector<Cell> sheet_cells(const Stock& stock) {
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(std::max(labels_per_sheet(stock), 0)));
    for (const Grid& grid : stock.grids)
        for (int row = 0; row < grid.rows; ++row)
            for (int column = 0; column < grid.columns; ++column)
                cells.push_back({grid.left + column * grid.pitch_x, grid.top + row * grid.pitch_y,
                                 stock.label_width, stock.label_height});
    if (stock.grids.size() < 2) return cells;
    // Down the page by the tops, then each row, the cells whose tops are
    // within the slack of its first, from the left.
    const auto top = [](const Cell& a, const Cell& b) { return a.y < b.y; };
    const auto left = [](const Cell& a, const Cell& b) { return a.x < b.x; };
    std::stable_sort(cells.begin(), cells.end(), top);
    for (auto row = cells.begin(); row != cells.end();) {
        auto end = row + 1;
        while (end != cells.end() && end->y - row->y <= row_slack)
            ++end;
        std::stable_sort(row, end, left);
        row = end;
    }
    return cells;
}

Cell cell_of(const Stock& stock, int index) {
    // One grid is in reading order as it stands: no list to make.
    if (stock.grids.size() == 1) {
        const Grid& grid = stock.grids[0];
        if (index >= 0 && index < grid.columns * grid.rows) {
            const int column = index % grid.columns, row = index / grid.columns;
            return {grid.left + column * grid.pitch_x, grid.top + row * grid.pitch_y,
                    stock.label_width, stock.label_height};
        }
    } else if (index >= 0 && index < labels_per_sheet(stock)) {
        return sheet_cells(stock)[static_cast<std::size_t>(index)];
    }
    return {0, 0, stock.label_width, stock.label_height};
}

std::string stock_problem(const Stock& stock) {
    const std::string layout = layout_problem(stock);
    return layout.empty() ? room_problem(stock) : layout;
}

std::string layout_problem(const Stock& stock) {
    if (is_continuous(stock)) {
        // A label as long as its text: no page length, one label a page.
        if (!(stock.label_width > 0 && stock.page_width > 0)) return "the label has no width";
        if (stock.page_width > max_length_points) return "the page is larger than 200 inches";
        if (!(stock.min_length >= 0 && stock.max_length >= stock.min_length))
            return "its least length is more than its greatest";
        return "";
    }
    if (!(stock.page_width > 0 && stock.page_height > 0)) return "the page has no size";
    if (!(stock.label_width > 0 && stock.label_height > 0)) return "the label has no size";
    if (stock.page_width > max_length_points || stock.page_height > max_length_points)
        return "the page is larger than 200 inches";
    if (stock.grids.empty()) return "it has no layout of labels";
    // No real sheet has more than a few hundred labels; a hostile count
    // must not become a loop of billions.
    constexpr int most_labels = 2000;
    long long total = 0;
    for (const Grid& grid : stock.grids) {
        if (grid.columns < 1 || grid.rows < 1 || grid.columns > 100 || grid.rows > 100)
            return "columns and rows must be 1 to 100";
        total += static_cast<long long>(grid.columns) * grid.rows;
        if ((grid.columns > 1 && grid.pitch_x < stock.label_width - overlap_slack) ||
            (grid.rows > 1 && grid.pitch_y < stock.label_height - overlap_slack))
            return "the pitch is smaller than the label, so labels overlap";
    }
    if (total > most_labels) return "more than 2000 labels a sheet";
    if (!(stock.corner_radius >= 0 && stock.hole_radius >= 0 && stock.disc_radius >= 0 &&
          stock.margin >= 0))
        return "a negative radius or margin";
    if (most_over(stock_overhang(stock)) >= noted_overhang)
        return "the labels do not fit on the page";
    // Within a grid the pitch keeps labels apart; across grids, compare.
    if (stock.grids.size() > 1) {
        const std::vector<Cell> cells = sheet_cells(stock);
        for (std::size_t i = 0; i < cells.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (overlap(stock, cells[i], cells[j]))
                    return "labels " + std::to_string(j + 1) + " and " + std::to_string(i + 1) +
                           " overlap";
    }
    return "";
}

std::string room_problem(const Stock& stock) {
    if (is_continuous(stock)) return "";
    // A rectangle's text goes inside qlprint's own margins: a label no
    // wider or taller than they are can hold none.
    if (stock.shape == Shape::rectangle && (stock.label_width <= 2 * stock_side_margin(stock) ||
                                            stock.label_height <= 2 * stock_end_margin(stock)))
        return "the labels leave no room inside qlprint's margins of 1/16 in at the sides and "
               "above and below";
    if (stock.shape != Shape::rectangle) {
        const Cell room = shaped_room(stock);
        if (!(room.width > 0 && room.height > 0))
            return "its shape leaves no room for text inside its margin";
    }
    // Cells a little over the page's edge print as long as their text
    // stays on the paper.
    const Overhang over = stock_overhang(stock);
    if (most_over(over) > quiet_overhang) {
        const Cell room = stock.shape == Shape::rectangle
                              ? Cell{stock_side_margin(stock), stock_end_margin(stock),
                                     stock.label_width - 2 * stock_side_margin(stock),
                                     stock.label_height - 2 * stock_end_margin(stock)}
                              : shaped_room(stock);
        if (over.left > room.x || over.top > room.y ||
            over.right > stock.label_width - room.x - room.width ||
            over.bottom > stock.label_height - room.y - room.height)
            return "the labels stand over the page's edge farther than their margins";
    }
    return "";
}

bool outlines_drawable(const Stock& stock) {
    return stock.refused.empty() || stock.refused == room_problem(stock);
}

double stock_side_margin(const Stock& stock) {
    if (stock.label_width >= 4 * side_margin) return std::max(side_margin, stock.least_margin);
    return std::max({stock.margin, edge_margin, stock.least_margin});
}

double stock_end_margin(const Stock& stock) {
    return std::max(edge_margin, stock.least_margin);
}

Overhang stock_overhang(const Stock& stock) {
    Overhang over;
    if (is_continuous(stock)) return over;
    for (const Cell& cell : sheet_cells(stock)) {
        over.left = std::max(over.left, -cell.x);
        over.top = std::max(over.top, -cell.y);
        over.right = std::max(over.right, cell.x + cell.width - stock.page_width);
        over.bottom = std::max(over.bottom, cell.y + cell.height - stock.page_height);
    }
    return over;
}

double most_over(const Overhang& over) {
    return std::max({over.left, over.top, over.right, over.bottom});
}

std::string overhang_note(const Stock& stock) {
    const Overhang over = stock_overhang(stock);
    const struct {
        double by;
        const char* edge;
    } edges[] = {
        {over.left, "left"}, {over.top, "top"}, {over.right, "right"}, {over.bottom, "bottom"}};
    std::string said;
    for (const auto& edge : edges) {
        if (edge.by <= quiet_overhang) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%.1f mm over the %s edge", edge.by / mm, edge.edge);
        said += (said.empty() ? "" : " and ") + std::string(text);
    }
    if (said.empty()) return "";
    return stock.name + ": its labels stand " + said +
           " of the page, as its layout has them; the text inside their margins stays on the "
           "paper";
}

Cell shaped_room(const Stock& stock) {
    const double w = stock.label_width, h = stock.label_height, m = stock.margin;
    switch (stock.shape) {
    case Shape::round:
    case Shape::ellipse: {
        // The largest rectangle in an ellipse of half-axes a and b is
        // a√2 x b√2, centred.
        const double a = w / 2 - m, b = h / 2 - m;
        const double rw = a * std::sqrt(2.0), rh = b * std::sqrt(2.0);
        return {(w - rw) / 2, (h - rh) / 2, rw, rh};
    }
    case Shape::cd: {
        // Above the hole: a rectangle from the hole's edge up to the disc's
        // edge, as wide as the disc allows at its top, and no wider than a
        // label cut straight at the sides. The best height is found by
        // trying them all, to a thousandth of the room.
        const double radius = stock.disc_radius - m;
        const double inner = stock.hole_radius + m;
        const double half_width_cap = w / 2 - m, top_cap = h / 2 - m;
        const double reach = std::min(radius, top_cap) - inner;
        double best_area = 0, best_half = 0, best_height = 0;
        for (int i = 1; i <= 1000 && reach > 0; ++i) {
            const double height = reach * i / 1000;
            const double far = inner + height;
            const double half =
                std::min(std::sqrt(std::max(0.0, radius * radius - far * far)), half_width_cap);
            if (2 * half * height > best_area) {
                best_area = 2 * half * height;
                best_half = half;
                best_height = height;
            }
        }
        return {w / 2 - best_half, h / 2 - inner - best_height, 2 * best_half, best_height};
    }
    case Shape::rectangle:
    case Shape::continuous: break;
    }
    return {0, 0, w, h};
}

bool metric_stock(const Stock& stock) {
    if (stock.page_name == "Letter" || stock.page_name == "4x1in") return false;
    if (stock.page_name == "A4" || stock.page_name.rfind("A", 0) == 0) return true;
    return !(inch_figure(stock.label_width) && inch_figure(stock.label_height));
}

std::string stock_length(const Stock& stock, double points) {
    char text[32];
    if (metric_stock(stock))
        std::snprintf(text, sizeof text, "%.4g", std::round(points / mm * 100) / 100);
    else
        std::snprintf(text, sizeof text, "%.5g", std::round(points / inch * 10000) / 10000);
    return text;
}
