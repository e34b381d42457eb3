#include "qlprint/render/render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cstdlib>

#include "qlprint/files.h"
#include "qlprint/layout/label_fit.h"
#include "qlprint/layout/layout.h"
#include "qlprint/render/graphics.h"
#include "qlprint/render/preview.h"
#include "qlprint/render/shaper.h"

namespace {

// The PDF surface of a page's size, its stream into file opened at path.
Surface open_pdf(OutputFile& file, const std::string& path, PageSize page,
                 const std::string& title) {
    open_output(file, path);
    // A label's page holds a few text operators: compressing them would
    // cost more time than all else and save a few bytes. The PDF surface
    // reads this switch when it is made.
    const bool compress_set = std::getenv("CAIRO_DEBUG_PDF") != nullptr;
    if (!compress_set) setenv("CAIRO_DEBUG_PDF", "1", 1);
    Surface surface(
        cairo_pdf_surface_create_for_stream(write_to_output, &file, page.width, page.height));
    if (!compress_set) unsetenv("CAIRO_DEBUG_PDF");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "qlprint");
    return surface;
}

// Where text drawn on a page turned over about axis lies on the paper.
TextBox turned_over(const TextBox& text, double axis) {
    if (text.empty) return text;
    return {axis - text.right, text.top, axis - text.left, text.bottom, false};
}

} // namespace

Rendered render_labels(const Job& job, const RenderChoice& choice, const Settings& settings,
                       const std::string& pdf_path, Reports& reports) {
    const PageSize page = page_size(choice.box, settings.stock);
    OutputFile file;
    Surface surface = open_pdf(file, pdf_path, page, choice.title);
    Context cr(cairo_create(surface.get()));
    Shaper shaper(cr.get(), choice.font.description);
    check_family(shaper.context.get(), shaper.description.get(), reports);
    LabelPages pages{job, settings, choice.box, choice.font.size, shaper, measure_with(shaper), {}};
    size_labels(pages, choice.merge);

    Rendered rendered;
    PdfPass pdf{surface.get(), page.width, rendered, reports};
    mirror_page(cr.get(), settings, page.width);
    draw_labels(pages, cr.get(), -1, &pdf);
    cairo_show_page(cr.get());
    cr.reset();
    finish_pdf(surface, file, pdf_path);

    OutputFile preview;
    if (!settings.preview.empty()) write_preview(preview, pages, page, reports);
    if (choice.picture_width > 0 && choice.picture_height > 0)
        rendered.picture =
            first_page_picture(pages, page, choice.picture_width, choice.picture_height);
    commit_output(file);
    if (!settings.preview.empty()) commit_output(preview);
    // Where the text lies on the paper: a mirrored page's turned over.
    if (settings.stock.mirrored)
        rendered.text = turned_over(rendered.text, page.width + 2 * settings.x_offset);
    return rendered;
}

std::string labels_misfit(const Job& job, const RenderChoice& choice, const Settings& settings) {
    // A PDF surface with no output: its metrics are the PDF's own.
    const PageSize page = page_size(choice.box, settings.stock);
    Surface surface(cairo_pdf_surface_create(nullptr, page.width, page.height));
    Context cr(cairo_create(surface.get()));
    Shaper shaper(cr.get(), choice.font.description);
    LabelPages pages{job, settings, choice.box, choice.font.size, shaper, measure_with(shaper), {}};
    try {
        size_labels(pages, choice.merge);
        if (choice.merge)
            for (std::size_t n = 0; n < job.labels.size(); ++n)
                merged_label_size(job.labels[n], n, choice.box, choice.font.size, pages.sizes.cap,
                                  settings.min_size, pages.sizes.line_at_cap, pages.measure);
    } catch (const Failure& failure) {
        return failure.message;
    }
    return "";
}
