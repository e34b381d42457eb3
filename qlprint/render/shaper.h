// Label lines shaped with Pango and drawn with cairo: a line is shaped
// once where it can be, measured for the layout and drawn from what was
// measured, and a page's glyphs go to the surface in few calls.
#pragma once

#include <cairo.h>
#include <cstddef>
#include <memory>
#include <pango/pangocairo.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "qlprint/layout/layout.h"
#include "qlprint/render/graphics.h"

// A line shaped at one size: its runs in visual order.
struct Shaped {
    double size = 0;
    double width = 0; // points
    std::size_t glyphs = 0;
    std::vector<PangoGlyphItem*> runs;
    std::vector<gunichar> unknown; // characters no installed font has
};

// The glyphs of one page, drawn in one call per font: each call to the PDF
// surface costs far more than the glyphs it draws. The text and its
// clusters go along, so the PDF's text reads as it was typed even where
// glyphs are ligatures.
//
// Glyphs shaped at one size are drawn at another by scaling: without
// hinting a line's glyphs at any size are the same glyphs, their positions
// in proportion. Positions are kept in the scaled space.
struct PageText {
    cairo_t* cr = nullptr;
    PangoFont* font = nullptr; // of the glyphs gathered so far
    double scale = 1;          // from their shaped size to the page's
    bool backward = false;     // right to left: clusters map glyphs from the end
    std::string text;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
};

// Draws the glyphs gathered so far onto the page's context.
void flush(PageText& page);

// Lines are shaped straight from their text: a label line is one run of
// text that never wraps, so Pango's paragraph layout (line breaking above
// all) would be work for nothing.
struct Shaper {
    // A job file's: a thousand distinct addresses, or any number of
    // copies of fewer (about 3 MB). Lines past it are shaped again when
    // drawn, so a job of 65,535 distinct labels stays in tens of MB.
    static constexpr std::size_t max_kept_glyphs = 1 << 16;
    // A merge's: some thousand addresses, held while they are drawn.
    static constexpr std::size_t merge_kept_glyphs = 1 << 16;

    // Shapes in the font of description (no size) for cr's surface.
    Shaper(cairo_t* cr, const std::string& description);
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;
    ~Shaper();

    std::unique_ptr<PangoContext, Unref> context;
    std::unique_ptr<PangoLayout, Unref> empty_line; // for the font's line height and ascent
    FontDescription description;
    std::unique_ptr<PangoAttrList, Unref> attributes;
    double size = -1;
    // Lines shaped while measuring, kept for drawing, up to a bound on the
    // glyphs held. Each at the first size it was measured at.
    std::unordered_map<std::string, Shaped> kept;
    std::size_t kept_glyphs = 0;

    // The most glyphs kept, and whether to forget them all when full: a
    // merge's addresses are mostly met once, each drawn right after it is
    // measured.
    std::size_t max_glyphs = max_kept_glyphs;
    bool renew = false;

    // Itemizing costs more than shaping a line of one simple script that
    // the font has whole: such a line is one item, made from the one
    // Pango made of a plain letter at this size.
    PangoItem* plain_item = nullptr;
    std::vector<signed char> covered; // by character below U+0590: 1 in the font, 0 not, -1 unknown
};

// The font's line height and ascent at points.
LineBox line_box(Shaper& shaper, double points);

// From here on the lines of a merge: what measuring kept is forgotten,
// and the lines kept are forgotten all at once when they reach the
// merge's bound.
void keep_for_merge(Shaper& shaper);

// Adds text at points to the page with its baseline's left end at x,
// baseline: as kept, at whatever size it was measured, else shaped anew.
// The characters of it that no font has are added to unknown. Gives
// its width.
double draw_line(Shaper& shaper, PageText& page, const std::string& text, double points, double x,
                 double baseline, std::vector<gunichar>& unknown);

// The layout's measure: widths and line boxes from the shaper.
Measure measure_with(Shaper& shaper);
