#include "qlprint/render/preview.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

// Pixels per point: the preview's resolution, or less where the page
// would be wider or taller than the preview's most pixels.
double preview_scale(PageSize page) {
    const double most = max_preview_pixels;
    return std::min({preview_dpi / points_per_inch, most / page.width, most / page.height});
}

// The first page (of first_page's size) at scale pixels a point: white
// paper, the outlines, the labels in black.
Surface draw_first_page(LabelPages& pages, PageSize page, double scale) {
    const auto pixels = [scale](double points) {
        return static_cast<int>(
            std::clamp(std::lround(points * scale), 1L, static_cast<long>(max_preview_pixels)));
    };
    Surface image(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels(page.width), pixels(page.height)));
    Context picture(cairo_create(image.get()));
    cairo_set_source_rgb(picture.get(), 1, 1, 1);
    cairo_paint(picture.get());
    cairo_scale(picture.get(), scale, scale);
    mirror_page(picture.get(), pages.settings, page.width);
    draw_outlines(picture.get(), outlined(pages.settings, page));
    cairo_set_source_rgb(picture.get(), 0, 0, 0);
    draw_labels(pages, picture.get(), 0, nullptr);
    picture.reset();
    cairo_surface_flush(image.get());
    return image;
}

} // namespace

void write_preview(OutputFile& file, LabelPages& pages, PageSize page, Reports& reports) {
    const Settings& settings = pages.settings;
    page = first_page(pages, page);
    open_output(file, settings.preview);
    const double scale = preview_scale(page);
    if (scale < preview_dpi / points_per_inch) {
        char dpi[32];
        std::snprintf(dpi, sizeof dpi, "%.1f", std::floor(scale * points_per_inch * 10) / 10);
        notice(reports, "+pv: the page is drawn at " + std::string(dpi) + " dpi to stay within " +
                            std::to_string(max_preview_pixels) + " x " +
                            std::to_string(max_preview_pixels) + " pixels");
    }
    const Surface image = draw_first_page(pages, page, scale);
    const cairo_status_t written =
        cairo_surface_write_to_png_stream(image.get(), write_to_output, &file);
    if (written != CAIRO_STATUS_SUCCESS && file.error == 0)
        fail(settings.preview + ": " + cairo_status_to_string(written));
}

PagePicture first_page_picture(LabelPages& pages, PageSize page, int width, int height) {
    page = first_page(pages, page);
    const double scale = std::min(width / page.width, height / page.height);
    const Surface image = draw_first_page(pages, page, scale);
    PagePicture picture;
    picture.width = cairo_image_surface_get_width(image.get());
    picture.height = cairo_image_surface_get_height(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    const unsigned char* data = cairo_image_surface_get_data(image.get());
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + static_cast<std::size_t>(y) * stride + 4 * x, 4);
            // The bits RGB24 leaves unused, opaque for whoever reads alpha.
            picture.pixels.push_back(pixel | 0xff000000u);
        }
    }
    return picture;
}
