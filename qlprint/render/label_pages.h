// The job's labels drawn onto pages, for the PDF and the preview alike:
// each label's size (one for the job, or a merge's own for each label),
// its lines at its spot on its page, and what the printer is told of
// where the text lies.
#pragma once

#include <cairo.h>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "qlprint/diagnostics.h"
#include "qlprint/input/job_file.h"
#include "qlprint/layout/label_box.h"
#include "qlprint/layout/layout.h"
#include "qlprint/settings/settings.h"

struct Shaper;

// The first page drawn for the terminal: opaque pixels row by row, each a
// 32-bit word of alpha, red, green and blue as cairo keeps them; empty when
// none was asked for.
struct PagePicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// What the printer is told of the pages: where the text lies on them, for
// its margins; on a continuous roll each page's length and the least
// room below the text on any page (each page as long as its label); and
// the first page for the terminal, where it is shown.
struct Rendered {
    TextBox text;
    std::vector<double> lengths;
    double room_below = std::numeric_limits<double>::infinity();
    PagePicture picture;
};

// How the labels are sized: a job has one placement for all its labels;
// a merge sizes each label for itself, up to a cap.
struct LabelSizes {
    bool merge = false;
    Placement placement; // the job's
    double cap = 0;      // a merge's: +fo's size, else what a typical address gets
    LineBox line_at_cap;
    std::vector<double> sizes; // a merge's, each label's, found as the PDF is drawn
};

// What the labels are drawn from.
struct LabelPages {
    const Job& job;
    const Settings& settings;
    const LabelBox& box;
    std::optional<double> font_size; // +fo's, when it gives one
    Shaper& shaper;
    Measure measure; // the shaper's
    LabelSizes sizes;
};

// Sizes the labels: the job's one size, or a merge's cap (the font's own
// size, else the size a typical address gets in the box, never below the
// floor) from which each label is sized as it is drawn into the PDF.
void size_labels(LabelPages& pages, bool merge);

// Where label n's lines go: the job's placement, or a merged label's at
// its own size (found by drawing the PDF).
Placement placement_of(const LabelPages& pages, std::size_t n);

// A stock read through the back is printed as its mirror image, the
// whole page turned over left to right; the printer's offset, added to
// every label's place before, still moves it right on the paper.
void mirror_page(cairo_t* cr, const Settings& settings, double page_width);

// What drawing the PDF does besides drawing: a merged label's size is
// found, a continuous roll's page sized to its label, the text's box and
// the room below it kept, and characters no font has reported.
struct PdfPass {
    cairo_surface_t* surface = nullptr;
    double page_width = 0;
    Rendered& rendered;
    Reports& reports;
};

// The labels of only_page (all when it is negative) onto target; pdf is
// given while the PDF is drawn, which comes before any other drawing.
void draw_labels(LabelPages& pages, cairo_t* target, int only_page, PdfPass* pdf);
