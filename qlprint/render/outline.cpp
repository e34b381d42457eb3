#include "qlprint/render/outline.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cstdio>

#include "qlprint/files.h"
#include "qlprint/layout/layout.h"
#include "qlprint/length.h"
#include "qlprint/render/graphics.h"

namespace {

void rounded_rectangle(cairo_t* cr, const Cell& cell, double radius) {
    radius = std::min(radius, std::min(cell.width, cell.height) / 2);
    const double x = cell.x, y = cell.y, w = cell.width, h = cell.height;
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    constexpr double quarter = 3.14159265358979323846 / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -quarter, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, quarter);
    cairo_arc(cr, x + radius, y + h - radius, radius, quarter, 2 * quarter);
    cairo_arc(cr, x + radius, y + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

// The label's outline in its cell: its own shape, stroked.
void outline(cairo_t* cr, const Stock& stock, const Cell& cell) {
    constexpr double turn = 2 * 3.14159265358979323846;
    const double cx = cell.x + cell.width / 2, cy = cell.y + cell.height / 2;
    switch (stock.shape) {
    case Shape::round:
    case Shape::ellipse:
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, cell.width / 2, cell.height / 2);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, turn);
        cairo_restore(cr);
        break;
    case Shape::cd:
        // The disc inside the cell, the cell's sides inside the disc (where
        // the label is cut straight), and the hole.
        cairo_save(cr);
        cairo_rectangle(cr, cell.x, cell.y, cell.width, cell.height);
        cairo_clip(cr);
        cairo_arc(cr, cx, cy, stock.disc_radius, 0, turn);
        cairo_stroke(cr);
        cairo_restore(cr);
        cairo_save(cr);
        cairo_arc(cr, cx, cy, stock.disc_radius, 0, turn);
        cairo_clip(cr);
        cairo_rectangle(cr, cell.x, cell.y, cell.width, cell.height);
        cairo_stroke(cr);
        cairo_restore(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, stock.hole_radius, 0, turn);
        break;
    case Shape::rectangle:
    case Shape::continuous: rounded_rectangle(cr, cell, stock.corner_radius); break;
    }
    cairo_stroke(cr);
}

Cell moved_cell(const Settings& settings, int index) {
    Cell cell = cell_of(settings.stock, index);
    cell.x += settings.x_offset;
    cell.y += settings.y_offset;
    return cell;
}

void label_text(cairo_t* cr, double x, double y, const std::string& text) {
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// A ruler from the page's top-left corner along one edge: ticks every
// step, longer every fifth and tenth (numbered), long enough to reach past
// the strip a printer cannot print on.
void ruler(cairo_t* cr, const Settings& settings, bool along_top, double step, int per_number,
           const char* unit) {
    const double extent = along_top ? settings.stock.page_width : settings.stock.page_height;
    cairo_save(cr);
    cairo_translate(cr, settings.x_offset, settings.y_offset);
    cairo_set_line_width(cr, 0.3);
    for (int i = 0; i * step <= extent + 1e-9; ++i) {
        const double at = i * step;
        const int tick_mm = i % per_number == 0                                ? 10
                            : i % (per_number / 2) == 0 && per_number % 2 == 0 ? 6
                                                                               : 3;
        const double length = tick_mm * points_per_mm;
        if (along_top) {
            cairo_move_to(cr, at, 0);
            cairo_line_to(cr, at, length);
        } else {
            cairo_move_to(cr, 0, at);
            cairo_line_to(cr, length, at);
        }
        if (i % per_number == 0 && i > 0) {
            const std::string number = std::to_string(i / per_number * (along_top ? 10 : 1));
            if (along_top)
                label_text(cr, at + 1, 12 * points_per_mm, number);
            else
                label_text(cr, 11 * points_per_mm, at + 3, number);
        }
    }
    cairo_stroke(cr);
    // Both units 16 mm down: the inches' at the head of their column of
    // numbers, the millimetres' under their row.
    label_text(cr, along_top ? 14 * points_per_mm : 11 * points_per_mm, 16 * points_per_mm, unit);
    cairo_restore(cr);
}

// The calibration page onto cr: the outlines, a cross at each label's
// corners, and rulers along the top (millimetres) and left (inches) edges.
void draw_calibration(cairo_t* cr, const Settings& settings) {
    draw_outlines(cr, settings);
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.25);
    constexpr double arm = 2 * points_per_mm;
    for (int i = 0; i < labels_per_sheet(settings.stock); ++i) {
        const Cell cell = moved_cell(settings, i);
        for (const double x : {cell.x, cell.x + cell.width})
            for (const double y : {cell.y, cell.y + cell.height}) {
                cairo_move_to(cr, x - arm, y);
                cairo_line_to(cr, x + arm, y);
                cairo_move_to(cr, x, y - arm);
                cairo_line_to(cr, x, y + arm);
            }
    }
    cairo_stroke(cr);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 6);
    ruler(cr, settings, true, points_per_mm, 10, "mm");
    ruler(cr, settings, false, points_per_inch / 8, 8, "in");
    char title[160];
    std::snprintf(title, sizeof title, "%s: offsets %.2f mm across, %.2f mm down",
                  settings.stock.name.c_str(), settings.x_offset / points_per_mm,
                  settings.y_offset / points_per_mm);
    cairo_set_font_size(cr, 8);
    // Near the foot of a sheet; on a page as short as the roll's, below the
    // rulers' numbers and units (which end 16 mm down), clear of them.
    const double below =
        std::max(settings.stock.page_height - 15 * points_per_mm, 22 * points_per_mm);
    label_text(cr, 20 * points_per_mm + settings.x_offset, below + settings.y_offset, title);
    cairo_restore(cr);
}

} // namespace

void draw_outlines(cairo_t* cr, const Settings& settings) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.5);
    for (int i = 0; i < labels_per_sheet(settings.stock); ++i)
        outline(cr, settings.stock, moved_cell(settings, i));
    cairo_restore(cr);
}

void write_calibration(const Settings& given, const std::string& path) {
    // A continuous roll's label is drawn at its usual length, an inch at least.
    Settings settings = given;
    Stock& stock = settings.stock;
    if (is_continuous(stock))
        stock.label_height = stock.page_height =
            std::max({stock.label_height, stock.min_length, points_per_inch});
    OutputFile file;
    open_output(file, path);
    Surface surface(cairo_pdf_surface_create_for_stream(write_to_output, &file, stock.page_width,
                                                        stock.page_height));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "qlprint");
    Context cr(cairo_create(surface.get()));
    draw_calibration(cr.get(), settings);
    cairo_show_page(cr.get());
    cr.reset();
    finish_pdf(surface, file, path);
    commit_output(file);
}
