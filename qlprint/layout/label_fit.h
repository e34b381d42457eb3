// A merged label's own size: each address fits its cell by itself, the
// largest size up to a default cap, never below a floor. Pure arithmetic
// over the measuring seam. Widths are measured once, at the cap, and the
// glyphs drawn scaled from there: without hinting a line's width is in
// proportion to its size, so what is measured is what is drawn.
#pragma once

#include <string>

#include "qlprint/input/job_file.h"
#include "qlprint/layout/label_box.h"
#include "qlprint/layout/layout.h"

// The address a merge's default size is fitted to: a typical three lines.
extern const Label typical_address;

// The largest size at which a label's lines fit cell's room, as far as
// the cap allows (size) and beyond it (fits_at), in steps of size_step.
struct LabelFit {
    double size = 0;
    double fits_at = 0;
};
LabelFit fit_label(const Label& label, const LabelBox& cell, double cap, const LineBox& line_at_cap,
                   const Measure& measure);

// What of label does not fit at size, for a message: "line 2: 3.20 in
// wide; the printable width is 2.13 in", or its lines' height.
std::string label_misfit(const Label& label, const LabelBox& cell, double size, double cap,
                         const LineBox& line_at_cap, const Measure& measure);

// The placement of a label set at size: the line box scaled from the cap's.
Placement label_placement(const LabelBox& cell, double size, double cap, const LineBox& line_at_cap,
                          VerticalAlign align);

// The label's size, or a failure naming it (its source, else "label N" for
// number from 0): with fixed, that size, which must fit; else fit_label's
// size, which must not be below floor. A line longer than a job file's
// (max_line_characters) fails before anything is measured: no label holds
// one at a readable size, and its width would be beyond the text engine's.
double merged_label_size(const Label& label, std::size_t number, const LabelBox& cell,
                         std::optional<double> fixed, double cap, double floor,
                         const LineBox& line_at_cap, const Measure& measure);
