// Where the lines go: one font size for the whole job, found from the
// labels' widths and lines in their box; a label's baseline; on a stock
// of cells each label's cell and page, and the first that would leave the
// paper. Pure arithmetic over a measuring seam, so the fitting can be
// tested with made-up metrics.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "qlprint/diagnostics.h"
#include "qlprint/input/job_file.h"
#include "qlprint/layout/label_box.h"
#include "qlprint/settings/settings.h"

// The font's line at one size, in points.
struct LineBox {
    double height = 0; // the line height: one text line to the next
    double ascent = 0; // from the top of a line to its baseline
};

struct Measure {
    std::function<double(const std::string& text, double size)> width; // advance width
    std::function<LineBox(double size)> line;
};

// The size range of a font: a size given outside it is refused, and a job
// that does not fit even at the least size is not printed.
constexpr double min_font_size = 1.0;
constexpr double max_font_size = 1000.0;

// Sizes go in steps of 1/1024 point, the text engine's unit.
constexpr double size_step = 1.0 / 1024;

// size rounded down to a step.
double step_down(double size);

// A size for a message, never more than size: "12.3".
std::string size_text(double size);

struct Placement {
    double size = 0;   // the font size, points
    double x = 0;      // the left end of every line
    double top = 0;    // the top of the room lines go in, from the page's top
    double room = 0;   // its height
    double ascent = 0; // from a line's top to its baseline
    double line_height = 0;
    VerticalAlign align = VerticalAlign::top; // where a label's lines sit in the room
};

// The lines of a label's text block: up to its last line that is not
// blank (a blank line between others keeps its place).
int block_lines(const Label& label);

// The baseline of a label's line (0-based) on its page: the block at the
// top, centre or bottom of the room.
double baseline_of(const Placement& placement, const Label& label, int line);

// Places the job's labels. With no fixed size, the largest size at which
// every label's lines fit the page's printable height and every line its
// printable width; with one, that size. A label that then runs outside
// the room (wider or taller) fails, naming the first one and, for a fixed
// size, the largest size that fits: no label is printed beyond its edges.
//
// A label's move directive comes after its last line; the next label starts
// a page of its own, so the move changes nothing printed.
Placement place_labels(const Job& job, const LabelBox& box, std::optional<double> fixed_size,
                       const Measure& measure, VerticalAlign align = VerticalAlign::top);

// How long a label of a continuous roll is: its lines and margins, no
// less than the roll's least length and no more than its greatest.
double label_length(const Placement& placement, const Label& label, const LabelBox& cell,
                    const Stock& stock);

// The first label that would leave its page, or none (label -1): on sheet
// stock the first whose cell, moved by the offsets, is not wholly on the
// sheet; on the roll, the room inside the label's margins. cell is what
// label_box gives; labels the job's count.
struct OffPage {
    int label = -1;        // from 0, in the job
    int cell = 0;          // from 0, on its sheet
    double by = 0;         // how far past the edge, points
    int axis = 0;          // 0: across (+xo), 1: down (+yo)
    const char* side = ""; // "left", "right", "top", "bottom"
};
OffPage off_page(const Settings& settings, const LabelBox& cell, int labels);

// Fails, naming the first label and how far it would leave its page,
// unless every label the job uses (labels of them) is on the paper. An
// offset of a weaker source than the stock that puts one off is dropped
// instead, said in settings.dropped.
void check_paper(Settings& settings, const LabelBox& cell, int labels);

// The PDF's page: the roll's label (cell, as label_box gives it), or the
// stock's own page; on a continuous roll, the first page's size until each
// label's length is known.
struct PageSize {
    double width = 0, height = 0;
};
PageSize page_size(const LabelBox& cell, const Stock& stock);

// Where the printed text lies on its page (the union over every page),
// from the page's top-left corner; empty when nothing was drawn.
struct TextBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
};

// Where the job's label (from 0) goes: its page (from 0), and the top-left
// corner of its cell with the printer's offsets added.
struct LabelSpot {
    int page = 0;
    double x = 0, y = 0;
};
LabelSpot label_spot(const Settings& settings, int label);
