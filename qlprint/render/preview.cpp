/*
 * Paints the first page as an image, in page points scaled to pixels: a white ground, the
 * outlines, then the labels' text in black, streamed as a PNG into the output file. The page size
 * passed in is first corrected for a continuous roll, and that one size then sets the image, the
 * mirroring and the roll's outline.
 */
#include "qlprint/render/preview.h"

#include <cairo.h>
#include <cmath>

#include "qlprint/diagnostics.h"
#include "qlprint/length.h"
#include "qlprint/render/graphics.h"
#include "qlprint/render/outline.h"

namespace {

// The first page's size: on a continuous roll as long as its label.
PageSize first_page(const LabelPages& pages, PageSize page) {
    if (is_continuous(pages.settings.stock) && !pages.job.labels.empty())
        page.height = label_length(placement_of(pages, 0), pages.job.labels[0], pages.box,
                                   pages.settings.stock);
    return page;
}

// The settings whose outlines are the page's: on the roll, the label is
// the page.
Settings outlined(const Settings& settings, PageSize page) {
    Settings outlined = settings;
    if (!has_own_cells(outlined.stock)) {
        outlined.stock.grids = {Grid{}};
        outlined.stock.label_width = outlined.stock.page_width = page.width;
        outlined.stock.label_height = outlined.stock.page_height = page.height;
    }
    return outlined;
}

} // namespace

void write_preview(OutputFile& file, LabelPages& pages, PageSize page) {
    const Settings& settings = pages.settings;
    page = first_page(pages, page);
    open_output(file, settings.preview);
    const double scale = preview_dpi / points_per_inch;
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                             static_cast<int>(std::lround(page.width * scale)),
                                             static_cast<int>(std::lround(page.height * scale))));
    Context picture(cairo_create(image.get()));
    cairo_set_source_rgb(picture.get(), 1, 1, 1);
    cairo_paint(picture.get());
    // The scale comes before the mirroring, so that and all drawing after it work in points; a
    // page points_per_inch wide is 150 pixels.
    cairo_scale(picture.get(), scale, scale);
    mirror_page(picture.get(), settings, page.width);
    draw_outlines(picture.get(), outlined(settings, page));
    // draw_outlines restores the source it found, the white of the ground, so black is set here
    // for the text.
    cairo_set_source_rgb(picture.get(), 0, 0, 0);
    draw_labels(pages, picture.get(), 0, nullptr);
    picture.reset();
    const cairo_status_t written =
        cairo_surface_write_to_png_stream(image.get(), write_to_output, &file);
    // A failed write is left in file.error for the caller's commit to tell.
    if (written != CAIRO_STATUS_SUCCESS && file.error == 0)
        fail(settings.preview + ": " + cairo_status_to_string(written));
}
