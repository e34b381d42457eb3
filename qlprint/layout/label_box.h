// A label's box: the page one label is laid out on (the roll's label as
// the command line sizes it, or one cell of a stock) with the margins
// inside it, and the room its lines go in. Every length is in points.
#pragma once

#include <optional>

#include "qlprint/diagnostics.h"
#include "qlprint/settings/options.h"
#include "qlprint/stock/stock.h"

struct LabelBox {
    double width = 288.0, length = 72.0; // the 4 x 1 inch label
    double side_margin = ::side_margin;  // at the left and the right
    double top_margin = edge_margin, bottom_margin = edge_margin;
    // Where the lines go on a label that is not a plain rectangle (a round
    // or CD label, large rounded corners), from the box's corner; without
    // it, between the margins.
    std::optional<Cell> room;
};

// The room lines are printed in: between the side margins and between
// the top and bottom margins, or the shaped room.
double printable_width(const LabelBox& box);
double printable_height(const LabelBox& box);
double top_edge(const LabelBox& box);
double left_edge(const LabelBox& box);

// The roll's label as the command line gives it: +pw x +pl, +lm at the
// sides, the end margins unless -tm or -bm turn them off.
LabelBox roll_box(const Options& options);

// Fails, naming +lm or +pl, when the roll's label leaves no room to print
// on. Not part of parsing: on a stock of its own the cell is the page.
void check_room(const LabelBox& roll);

// The box a label is laid out in: on the roll the one the command line
// gives; on a stock of cells the cell with qlprint's default margins
// inside it, so +pl, +pw, +lm, -tm and -bm give way to the stock. A +pw,
// or a +pl or +lm other than the print command's own (1i, .5i), is
// reported once, as lost. Fails, naming the margins, when the box leaves
// no room. On a round, elliptic or CD label the room is the largest
// rectangle inside its shape; on a continuous roll the box is as long as
// the roll's longest label. A stock whose cells stand a little over the
// page's edge is said in a notice.
LabelBox label_box(const Options& options, const Stock& stock, Reports& reports);
