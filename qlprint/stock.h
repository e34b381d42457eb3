// Label stock: the page a job is printed on and where its labels stand on
// it. A roll has one label a page; a sheet has columns x rows labels in a
// regular grid. Every length is in points.
#pragma once

#include <string>
#include <vector>

struct Stock {
    std::string name;
    std::string page_name; // for the table: "Letter", "A4", "4x1in"
    double page_width = 0, page_height = 0;
    double label_width = 0, label_height = 0;
    int columns = 1, rows = 1;
    double left = 0, top = 0;        // the first label's top-left corner
    double pitch_x = 0, pitch_y = 0; // from one label's corner to the next
    double corner_radius = 0;        // for drawing outlines only
};

// Where one label stands on its page, from the page's top-left corner.
struct Cell {
    double x = 0, y = 0, width = 0, height = 0;
};

// The catalogue, the default first.
const std::vector<Stock>& stock_catalogue();
const Stock& default_stock();

// The stock named name among the catalogue and then extra (a user's own);
// null when there is none.
const Stock* find_stock(const std::string& name, const std::vector<Stock>& extra = {});

int labels_per_sheet(const Stock& stock);
bool is_sheet(const Stock& stock);

// The cell at index (0-based, reading order: along a row, then down).
Cell cell_of(const Stock& stock, int index);

// What is wrong with a stock's numbers, or empty: a size or count that is
// not positive, a pitch smaller than the label, a cell off the page.
std::string stock_problem(const Stock& stock);

// The catalogue and extra as a table: name, page, label size, labels a sheet.
std::string stock_table(const std::vector<Stock>& extra = {});
