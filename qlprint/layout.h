// Where the lines go: on the roll every label on a page of its own, on
// sheet stock every label in a cell of its own, its lines flowing
// down from the top margin at the left margin, one font size for the whole
// job. Pure arithmetic over a measuring seam, so the fitting can be tested
// with made-up metrics.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "qlprint/diagnostics.h"
#include "qlprint/job_file.h"
#include "qlprint/options.h"

// The font's line at one size, in points.
struct LineBox {
    double height = 0; // the line height: one text line to the next
    double ascent = 0; // from the top of a line to its baseline
};

struct Measure {
    std::function<double(const std::string& text, double size)> width; // advance width
    std::function<LineBox(double size)> line;
};

// The size range of a font: a size found by fitting never goes below the
// least (lines that still do not fit are reported); a size given outside
// it is refused.
constexpr double min_font_size = 1.0;
constexpr double max_font_size = 1000.0;

// Sizes go in steps of 1/1024 point, the text engine's unit.
constexpr double size_step = 1.0 / 1024;

struct Placement {
    double size = 0;           // the font size, points
    double x = 0;              // the left end of every line
    double first_baseline = 0; // the first line's baseline, from the page's top
    double line_height = 0;
};

// The baseline of a label's line (0-based) on its page.
double baseline_of(const Placement& placement, int line);

// Places the job's labels. With no fixed size, the largest size at which
// every label's lines fit the page's printable height and every line its
// printable width; with one, that size, and every line wider than the
// printable width and every label taller than the printable height is
// reported.
//
// A label's move directive comes after its last line; the next label starts
// a page of its own, so the move changes nothing printed.
Placement place_labels(const Job& job, const Options& options, std::optional<double> fixed_size,
                       const Measure& measure, Reports& reports);

// The options a label is laid out with: on the roll those given; on sheet
// stock the page is the cell, so +pl and +pw are ignored (reported once
// when given and unlike the cell) and the margins apply inside it. Fails,
// naming +lm or the margins, when the cell leaves no room.
Options cell_options(const Options& options, const Stock& stock, Reports& reports);

// The PDF's page: the roll's label, or the sheet.
struct PageSize {
    double width = 0, height = 0;
};
PageSize page_size(const Options& options, const Stock& stock);

// Where the job's label (from 0) goes: its page (from 0), and the top-left
// corner of its cell with the printer's offsets added.
struct LabelSpot {
    int page = 0;
    double x = 0, y = 0;
};
LabelSpot label_spot(const Settings& settings, int label);
