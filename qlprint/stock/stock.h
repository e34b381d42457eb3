// Label stock: the page a job is printed on and where its labels stand on
// it. The default roll has one label a page, sized by the options; a sheet
// has one or more regular grids of labels on a page of its own; a
// continuous roll has one label a page, as long as its text needs. Every
// length is in points.
#pragma once

#include <string>
#include <vector>

#include "qlprint/length.h"

// A label's outline. The text goes in the largest rectangle that fits
// inside it, less its margin, where that is not the rectangle itself.
enum class Shape { rectangle, round, ellipse, cd, continuous };

// One regular grid of labels on a sheet: columns x rows, the first
// label's top-left corner, and the step from one label's corner to the next.
struct Grid {
    int columns = 1, rows = 1;
    double left = 0, top = 0;
    double pitch_x = 0, pitch_y = 0;
};

struct Stock {
    std::string name;  // as listed and said: "roll-4x1", "5160", "Avery 8161"
    std::string brand; // "Avery"; empty for a stock of no maker
    std::string part;  // "5160"; the name where there is no brand
    std::string description;
    std::string categories; // the database's, one blank between: "label mail"
    std::string page_name;  // "Letter", "A4", "4x1in", "custom"
    double page_width = 0, page_height = 0;
    Shape shape = Shape::rectangle;
    double label_width = 0, label_height = 0; // the outline's bounding box
    double corner_radius = 0;                 // a rectangle's corners
    double disc_radius = 0;                   // a CD label's disc, cut or not
    double hole_radius = 0;                   // a CD label's centre hole
    double margin = 0;                        // where no text goes, inside a shaped outline
    double min_length = 0, max_length = 0;    // a continuous label's length
    double least_margin = 0;                  // none less: its printer prints nothing nearer
    std::vector<Grid> grids;                  // the template's layouts, as it lists them
    bool page_from_options = false;           // the default roll: the page is +pw x +pl
    bool mirrored = false;                    // printed mirror-wise, to be read through the back
    std::string source;                       // "built-in", a file's path
    std::string alias_of;                     // "Avery 5160" for an alias of it
    std::string refused;                      // why it cannot be printed; empty if it can
};

// Where one label stands on its page, from the page's top-left corner.
struct Cell {
    double x = 0, y = 0, width = 0, height = 0;
};

// The built-in stock, the default first.
const std::vector<Stock>& stock_catalogue();
const Stock& default_stock();

// The built-in stock or one of extra (a user's own) of exactly that name;
// null when there is none.
const Stock* find_stock(const std::string& name, const std::vector<Stock>& extra = {});

int labels_per_sheet(const Stock& stock);
// Labels in cells of a page of the stock's own: a sheet, or a die-cut
// roll's label; not the default roll (its page is the options') nor a
// continuous roll (each label's page as long as its text).
bool has_own_cells(const Stock& stock);
bool is_continuous(const Stock& stock);
// A stock whose page is its one label, as a die-cut roll feeds them: not
// a sheet, though it has a cell of its own.
bool one_label_a_page(const Stock& stock);

// Cells whose tops are this near stand on one row.
constexpr double row_slack = 0.5 * points_per_mm;

// Every cell of a page of the stock in reading order, whichever of its
// grids a cell is of: row by row from the top, each row from the left.
// The labels fill them, and +sl counts them, in this order.
std::vector<Cell> sheet_cells(const Stock& stock);

// The cell at index (0-based) of sheet_cells.
Cell cell_of(const Stock& stock, int index);

// What is wrong with a stock's numbers, or empty: layout_problem, else
// room_problem.
std::string stock_problem(const Stock& stock);

// What keeps the stock's outlines from being drawn: a size or count that
// is not positive, a pitch smaller than the label, cells off the page,
// cells of two grids on top of each other.
std::string layout_problem(const Stock& stock);

// What keeps text off its labels: no room inside qlprint's margins or the
// shape's own.
std::string room_problem(const Stock& stock);

// Whether the calibration page can draw the stock: it is printable, or
// refused only for want of room for text, which the page draws none of.
bool outlines_drawable(const Stock& stock);

// How far the stock's own cells stand over each edge of the page; none
// where they stay on it.
struct Overhang {
    double left = 0, top = 0, right = 0, bottom = 0;
};
Overhang stock_overhang(const Stock& stock);
double most_over(const Overhang& over);

// Published figures are rounded: cells up to a millimetre over an edge
// are the layout's own and print without a word; up to 2 mm, with a
// note, as long as the text inside their margins stays on the paper;
// farther, not at all.
constexpr double quiet_overhang = 1 * points_per_mm, noted_overhang = 2 * points_per_mm;

// The note a stock over its page's edge prints with ("JAC 10542: its
// labels stand 1.3 mm over the bottom edge ..."), or empty.
std::string overhang_note(const Stock& stock);

// The rectangle a label's text goes in, from the label's top-left corner:
// the largest that fits inside the shape less its margin (above the hole
// of a CD label). A rectangle's own is not made here: it is the cell less
// the print margins.
Cell shaped_room(const Stock& stock);

// qlprint's own margins inside a rectangular label, on a sheet as on the
// roll by default: a quarter inch at the sides, a sixteenth above and below.
constexpr double side_margin = 18.0, edge_margin = 4.5;

// The margin at a sheet label's sides: qlprint's own, but on a label
// narrower than an inch (where it would leave less than half the label)
// the template's own margin, a sixteenth of an inch at least; and the
// top and bottom margin, a sixteenth. Neither is less than the stock's
// least margin.
double stock_side_margin(const Stock& stock);
double stock_end_margin(const Stock& stock);

// A length in the stock's own unit for a table: "2.625", "63.5".
bool metric_stock(const Stock& stock);
std::string stock_length(const Stock& stock, double points);
