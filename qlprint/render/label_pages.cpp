/*
 * Sizes a job's labels and draws their lines page by page. size_labels comes first and settles
 * either one placement for the job or, for a merge, a cap. draw_labels then walks the labels in
 * order, and the pass given a PdfPass finds each merged label's size just before placing it. The
 * sizes stay in pages.sizes, so a later pass without a PdfPass draws the same placements without
 * finding sizes or reporting again.
 */
#include "qlprint/render/label_pages.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cstdio>
#include <string>

#include "qlprint/layout/label_fit.h"
#include "qlprint/render/shaper.h"

namespace {

// Says which characters of a label no installed font has: printed as
// boxes, never in silence.
void report_unknown(const Label& label, std::size_t number, const std::vector<gunichar>& unknown,
                    Reports& reports) {
    std::string codes;
    std::vector<gunichar> said;
    for (const gunichar code : unknown) {
        if (std::find(said.begin(), said.end(), code) != said.end()) continue;
        said.push_back(code);
        char text[16];
        std::snprintf(text, sizeof text, "U+%04X", code);
        codes += (codes.empty() ? "" : ", ") + std::string(text);
    }
    report(reports, (label.source.empty() ? "label " + std::to_string(number + 1) : label.source) +
                        ": no installed font has " + codes + "; printed as " +
                        (said.size() > 1 ? "boxes" : "a box"));
}

// Widens box to hold the rectangle.
void enclose(TextBox& box, double left, double top, double right, double bottom) {
    if (box.empty) {
        box = {left, top, right, bottom, false};
        return;
    }
    box.left = std::min(box.left, left);
    box.top = std::min(box.top, top);
    box.right = std::max(box.right, right);
    box.bottom = std::max(box.bottom, bottom);
}

// A merged label's size, found once for a label and the copies after it.
void size_merged_label(LabelPages& pages, std::size_t n) {
    const std::vector<Label>& labels = pages.job.labels;
    LabelSizes& sizes = pages.sizes;
    // Reads the size stored just before it, so the labels must be sized in order from 0: of A, A,
    // B the second takes the first's size and the third is worked out anew.
    sizes.sizes[n] =
        n > 0 && labels[n - 1].lines == labels[n].lines
            ? sizes.sizes[n - 1]
            : merged_label_size(labels[n], n, pages.box, pages.font_size, sizes.cap,
                                pages.settings.min_size, sizes.line_at_cap, pages.measure);
}

// Whether label n says what label n - 1 said: a copy, its unknown
// characters reported once.
bool is_copy(const Job& job, std::size_t n) {
    // The source counts here though not for the size, so equal text from another source is
    // reported under its own name.
    return n > 0 && job.labels[n - 1].lines == job.labels[n].lines &&
           job.labels[n - 1].source == job.labels[n].source;
}

// Label n's lines onto the page, its cell's corner at spot.
void draw_label(LabelPages& pages, PageText& page, std::size_t n, const LabelSpot& spot,
                PdfPass* pdf) {
    const Label& label = pages.job.labels[n];
    const Stock& stock = pages.settings.stock;
    if (pdf && pages.sizes.merge) size_merged_label(pages, n);
    const Placement here = placement_of(pages, n);
    // A continuous roll's page is as long as its label's lines.
    const bool continuous = is_continuous(stock);
    const double length = continuous ? label_length(here, label, pages.box, stock) : 0;
    if (continuous && pdf) {
        // cairo wants a page's size before anything is drawn on that page.
        cairo_pdf_surface_set_size(pdf->surface, pdf->page_width, length);
        pdf->rendered.lengths.push_back(length);
    }
    std::vector<gunichar> unknown;
    for (std::size_t i = 0; i < label.lines.size(); ++i) {
        // An empty line draws nothing, but i still counts it, so the lines below keep their
        // places.
        if (label.lines[i].empty()) continue;
        const double baseline = spot.y + baseline_of(here, label, static_cast<int>(i));
        const double left = spot.x + here.x;
        const double width =
            draw_line(pages.shaper, page, label.lines[i], here.size, left, baseline, unknown);
        if (!pdf) continue;
        // The line's top is its baseline less the ascent: with baseline 30, ascent 10 and line
        // height 14 the line fills 20 to 34, and a page 50 long has 16 left below.
        const double bottom = baseline - here.ascent + here.line_height;
        enclose(pdf->rendered.text, left, baseline - here.ascent, left + width, bottom);
        if (continuous)
            pdf->rendered.room_below = std::min(pdf->rendered.room_below, length - bottom);
    }
    if (!unknown.empty() && pdf && !is_copy(pages.job, n))
        report_unknown(label, n, unknown, pdf->reports);
}

} // namespace

void size_labels(LabelPages& pages, bool merge) {
    LabelSizes& sizes = pages.sizes;
    sizes.merge = merge;
    if (!merge) {
        sizes.placement = place_labels(pages.job, pages.box, pages.font_size, pages.measure,
                                       pages.settings.valign);
        return;
    }
    Job typical;
    typical.labels.push_back(typical_address);
    // A size given by +fo is taken as it is; the floor applies only to the size found for the
    // typical address.
    sizes.cap = pages.font_size
                    ? *pages.font_size
                    : std::max(place_labels(typical, pages.box, std::nullopt, pages.measure).size,
                               pages.settings.min_size);
    sizes.line_at_cap = line_box(pages.shaper, sizes.cap);
    keep_for_merge(pages.shaper);
    sizes.sizes.resize(pages.job.labels.size());
}

Placement placement_of(const LabelPages& pages, std::size_t n) {
    const LabelSizes& sizes = pages.sizes;
    if (!sizes.merge) return sizes.placement;
    return label_placement(pages.box, sizes.sizes[n], sizes.cap, sizes.line_at_cap,
                           pages.settings.valign);
}

void mirror_page(cairo_t* cr, const Settings& settings, double page_width) {
    if (!settings.stock.mirrored) return;
    // A point at x lands at page_width + 2 * x_offset - x. With a page 200 wide and an offset of
    // 5, a place of 40 is drawn at 45 and lands at 165: the mirrored 160, moved right by 5.
    cairo_translate(cr, page_width + 2 * settings.x_offset, 0);
    cairo_scale(cr, -1, 1);
}

void draw_labels(LabelPages& pages, cairo_t* target, int only_page, PdfPass* pdf) {
    PageText page;
    page.cr = target;
    int page_number = 0;
    for (std::size_t n = 0; n < pages.job.labels.size(); ++n) {
        const LabelSpot spot = label_spot(pages.settings, static_cast<int>(n));
        if (only_page >= 0 && spot.page != only_page) {
            if (spot.page > only_page) break;
            continue;
        }
        if (spot.page != page_number) {
            // Text held for the old page goes out before that page is shown, or it would land on
            // the next. The last page is left for the caller to show.
            flush(page);
            cairo_show_page(target);
            page_number = spot.page;
        }
        draw_label(pages, page, n, spot, pdf);
    }
    flush(page);
}
