#include "qlprint/layout/label_box.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qlprint/length.h"

double printable_width(const LabelBox& box) {
    if (box.room) return box.room->width;
    return box.width - 2 * box.side_margin;
}

double printable_height(const LabelBox& box) {
    if (box.room) return box.room->height;
    return box.length - box.top_margin - box.bottom_margin;
}

double top_edge(const LabelBox& box) {
    return box.room ? box.room->y : box.top_margin;
}

double left_edge(const LabelBox& box) {
    return box.room ? box.room->x : box.side_margin;
}

LabelBox roll_box(const Options& options) {
    LabelBox box;
    box.width = options.page_width;
    box.length = options.page_length;
    box.side_margin = options.left_margin;
    box.top_margin = options.top_margin ? edge_margin : 0;
    box.bottom_margin = options.bottom_margin ? edge_margin : 0;
    return box;
}

void check_room(const LabelBox& roll) {
    if (printable_width(roll) <= 0)
        fail("+lm: a left margin of " + inches_text(roll.side_margin) +
             " leaves no room on a page " + inches_text(roll.width) + " wide");
    if (printable_height(roll) <= 0)
        fail("+pl: a page " + inches_text(roll.length) +
             " long leaves no room between its margins");
}

namespace {

// Names the options a stock of its own sets aside, where the user chose them.
void report_ignored(const Options& options, const Stock& stock, const LabelBox& cell,
                    Reports& reports) {
    std::vector<std::string> ignored;
    if (options.page_width_given && options.page_width != cell.width) ignored.push_back("+pw");
    if (options.page_length_given && options.page_length != print_command_page_length &&
        options.page_length != cell.length)
        ignored.push_back("+pl");
    if (options.left_margin_given && options.left_margin != print_command_left_margin &&
        options.left_margin != cell.side_margin)
        ignored.push_back("+lm");
    if (ignored.empty()) return;
    std::string names;
    for (std::size_t i = 0; i < ignored.size(); ++i)
        names += (i == 0 ? "" : i + 1 == ignored.size() ? " and " : ", ") + ignored[i];
    notice(reports, names + (ignored.size() > 1 ? " are" : " is") + " ignored on " + stock.name +
                        ": its labels are " + inches_text(stock.label_width) + " x " +
                        inches_text(stock.label_height) + ", with margins of " +
                        inches_text(cell.side_margin) + " at the sides");
}

} // namespace

LabelBox label_box(const Options& options, const Stock& stock, Reports& reports) {
    if (stock.page_from_options) {
        const LabelBox roll = roll_box(options);
        check_room(roll);
        return roll;
    }
    // The cell is the page, with qlprint's own margins: what the print
    // command says of the roll's page (+pl 1i +lm .5i -tm -bm) gives way
    // to the stock without a word, and only a choice of the user's own
    // that is lost is named.
    LabelBox cell;
    cell.width = stock.label_width;
    cell.length = stock.label_height;
    cell.side_margin = stock_side_margin(stock);
    cell.top_margin = cell.bottom_margin = stock_end_margin(stock);
    report_ignored(options, stock, cell, reports);
    if (const std::string note = overhang_note(stock); !note.empty()) notice(reports, note);
    if (is_continuous(stock)) {
        // The label is as long as its lines: they may take all the roll's
        // longest label holds.
        cell.length = stock.max_length;
    } else if (stock.shape != Shape::rectangle) {
        cell.room = shaped_room(stock);
    } else if (stock.corner_radius > 0) {
        // A corner rounder than the margins: the lines move in from the
        // top and bottom until the room's corners are inside the curve.
        const double r = std::min(stock.corner_radius, std::min(cell.width, cell.length) / 2);
        const double x = cell.side_margin, y = top_edge(cell);
        if (x < r && y < r) {
            const double inside = r - std::sqrt(r * r - (r - x) * (r - x));
            if (inside > y)
                cell.room = Cell{x, inside, cell.width - 2 * x, cell.length - 2 * inside};
        }
    }
    if (printable_width(cell) <= 0 || printable_height(cell) <= 0)
        fail(stock.name + "'s labels, " + inches_text(cell.width) + " x " +
             inches_text(cell.length) + ", leave no room inside their margins");
    return cell;
}
