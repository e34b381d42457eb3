#include "qlprint/render/render.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <pango/pangocairo.h>
#include <unordered_map>
#include <vector>

#include "qlprint/files.h"
#include "qlprint/layout/label_fit.h"
#include "qlprint/layout/layout.h"
#include "qlprint/length.h"
#include "qlprint/render/fonts.h"
#include "qlprint/render/graphics.h"
#include "qlprint/render/outline.h"

namespace {

// A line shaped at one size: its runs in visual order.
struct Shaped {
    double size = 0;
    double width = 0; // points
    std::size_t glyphs = 0;
    std::vector<PangoGlyphItem*> runs;
    std::vector<gunichar> unknown; // characters no installed font has
};

void release(Shaped& shaped) {
    for (PangoGlyphItem* run : shaped.runs)
        pango_glyph_item_free(run);
    shaped.runs.clear();
}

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

void flush(PageText& page) {
    if (!page.glyphs.empty()) {
        cairo_save(page.cr);
        cairo_scale(page.cr, page.scale, page.scale);
        cairo_set_scaled_font(page.cr,
                              pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(page.font)));
        cairo_show_text_glyphs(page.cr, page.text.data(), static_cast<int>(page.text.size()),
                               page.glyphs.data(), static_cast<int>(page.glyphs.size()),
                               page.clusters.data(), static_cast<int>(page.clusters.size()),
                               page.backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD
                                             : cairo_text_cluster_flags_t{});
        cairo_restore(page.cr);
    }
    page.font = nullptr;
    page.text.clear();
    page.glyphs.clear();
    page.clusters.clear();
}

// Whether Pango draws some glyph of glyphs itself: an empty one, or the box
// of a character no font has.
bool has_special_glyphs(const PangoGlyphString* glyphs) {
    for (int i = 0; i < glyphs->num_glyphs; ++i)
        if (glyphs->glyphs[i].glyph == PANGO_GLYPH_EMPTY ||
            (glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG))
            return true;
    return false;
}

// Adds a run of line to the page, shaped at 1/scale of the page's size:
// its glyphs from x on the baseline, both in the scaled space.
void add_run(PageText& page, const std::string& line, PangoGlyphItem* run, double scale, double x,
             double baseline) {
    if (has_special_glyphs(run->glyphs)) {
        flush(page);
        cairo_save(page.cr);
        cairo_scale(page.cr, scale, scale);
        cairo_move_to(page.cr, x, baseline);
        pango_cairo_show_glyph_item(page.cr, line.c_str(), run);
        cairo_restore(page.cr);
        return;
    }
    // A right-to-left run's glyphs are in visual order, its text and
    // clusters in logical order: drawn in a call of their own.
    const bool backward = run->item->analysis.level % 2 != 0;
    if (page.font != run->item->analysis.font || page.scale != scale || backward || page.backward)
        flush(page);
    page.font = run->item->analysis.font;
    page.scale = scale;
    page.backward = backward;
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
        const PangoGlyphGeometry& geometry = run->glyphs->glyphs[i].geometry;
        page.glyphs.push_back({run->glyphs->glyphs[i].glyph,
                               x + static_cast<double>(geometry.x_offset) / PANGO_SCALE,
                               baseline + static_cast<double>(geometry.y_offset) / PANGO_SCALE});
        x += static_cast<double>(geometry.width) / PANGO_SCALE;
    }
    PangoGlyphItemIter cluster;
    for (gboolean more = pango_glyph_item_iter_init_start(&cluster, run, line.c_str()); more;
         more = pango_glyph_item_iter_next_cluster(&cluster))
        page.clusters.push_back({cluster.end_index - cluster.start_index,
                                 std::abs(cluster.end_glyph - cluster.start_glyph)});
    page.text.append(line, static_cast<std::size_t>(run->item->offset),
                     static_cast<std::size_t>(run->item->length));
}

// Lines are shaped straight from their text: a label line is one run of
// text that never wraps, so Pango's paragraph layout (line breaking above
// all) would be work for nothing.
struct Shaper {
    PangoContext* context = nullptr;
    PangoFontDescription* description = nullptr;
    PangoAttrList* attributes = nullptr;
    PangoLayout* empty_line = nullptr; // for the font's line height and ascent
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

    ~Shaper() {
        forget();
        if (plain_item) pango_item_free(plain_item);
    }

    // Itemizing costs more than shaping a line of one simple script that
    // the font has whole: such a line is one item, made from the one
    // Pango made of a plain letter at this size.
    PangoItem* plain_item = nullptr;
    std::vector<signed char> covered; // by character below U+0590: 1 in the font, 0 not, -1 unknown

    PangoItem* one_item(const std::string& text) {
        if (!plain_item) {
            GList* items = pango_itemize(context, "a", 0, 1, attributes, nullptr);
            if (items && !items->next)
                plain_item = static_cast<PangoItem*>(items->data);
            else
                g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
            if (items && !items->next) g_list_free(items);
            if (!plain_item) return nullptr;
        }
        constexpr gunichar simple = 0x590; // Latin, Greek, Cyrillic, Armenian: left to right
        if (covered.empty()) covered.assign(simple, -1);
        GUnicodeScript script = G_UNICODE_SCRIPT_COMMON;
        int characters = 0;
        for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p), ++characters) {
            const gunichar c = g_utf8_get_char(p);
            if (c < 0x20 || c >= simple) return nullptr;
            if (covered[c] < 0)
                covered[c] = pango_font_has_char(plain_item->analysis.font, c) ? 1 : 0;
            if (!covered[c]) return nullptr;
            const GUnicodeScript own = g_unichar_get_script(c);
            if (own == G_UNICODE_SCRIPT_COMMON || own == G_UNICODE_SCRIPT_INHERITED) continue;
            if (script == G_UNICODE_SCRIPT_COMMON)
                script = own;
            else if (own != script)
                return nullptr;
        }
        PangoItem* item = pango_item_copy(plain_item);
        item->offset = 0;
        item->length = static_cast<int>(text.size());
        item->num_chars = characters;
        if (script != G_UNICODE_SCRIPT_COMMON && script != plain_item->analysis.script) {
            item->analysis.script = script;
            if (PangoLanguage* language =
                    pango_script_get_sample_language(static_cast<PangoScript>(script)))
                item->analysis.language = language;
        }
        return item;
    }

    void forget() {
        for (auto& entry : kept)
            release(entry.second);
        kept.clear();
        kept_glyphs = 0;
    }

    void set_size(double points) {
        if (points == size) return;
        size = points;
        pango_font_description_set_absolute_size(description, points * PANGO_SCALE);
        pango_context_set_font_description(context, description);
        pango_layout_set_font_description(empty_line, description);
        if (plain_item) pango_item_free(plain_item);
        plain_item = nullptr;
    }

    Shaped shape(const std::string& text, double points) {
        set_size(points);
        Shaped shaped;
        shaped.size = points;
        const int length = static_cast<int>(text.size());
        PangoItem* one = one_item(text);
        GList* items = one ? g_list_prepend(nullptr, one)
                           : pango_itemize(context, text.data(), 0, length, attributes, nullptr);
        GList* visual = pango_reorder_items(items);
        long width = 0;
        for (GList* node = visual; node; node = node->next) {
            auto* item = static_cast<PangoItem*>(node->data);
            PangoGlyphString* glyphs = pango_glyph_string_new();
            // Unrounded positions, so widths scale with the size.
            pango_shape_with_flags(text.data() + item->offset, item->length, text.data(), length,
                                   &item->analysis, glyphs, PANGO_SHAPE_NONE);
            width += pango_glyph_string_get_width(glyphs);
            shaped.glyphs += static_cast<std::size_t>(glyphs->num_glyphs);
            // Such a glyph is Pango's box holding the character's code.
            for (int i = 0; i < glyphs->num_glyphs; ++i)
                if (glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG)
                    shaped.unknown.push_back(glyphs->glyphs[i].glyph & ~PANGO_GLYPH_UNKNOWN_FLAG);
            // Allocated as Pango frees it.
            PangoGlyphItem* run = g_slice_new0(PangoGlyphItem);
            run->item = item;
            run->glyphs = glyphs;
            shaped.runs.push_back(run);
        }
        g_list_free(visual);
        g_list_free(items);
        shaped.width = static_cast<double>(width) / PANGO_SCALE;
        return shaped;
    }

    double width(const std::string& text, double points) {
        const auto found = kept.find(text);
        if (found != kept.end() && found->second.size == points) return found->second.width;
        Shaped shaped = shape(text, points);
        const double result = shaped.width;
        if (found == kept.end() && renew && kept_glyphs + shaped.glyphs > max_glyphs) forget();
        if (found == kept.end() && kept_glyphs + shaped.glyphs <= max_glyphs) {
            kept_glyphs += shaped.glyphs;
            kept.emplace(text, std::move(shaped));
        } else {
            release(shaped);
        }
        return result;
    }

    LineBox line(double points) {
        set_size(points);
        PangoRectangle logical;
        pango_layout_get_extents(empty_line, nullptr, &logical);
        return {static_cast<double>(logical.height) / PANGO_SCALE,
                static_cast<double>(pango_layout_get_baseline(empty_line)) / PANGO_SCALE};
    }

    // Adds text at points to the page with its baseline's left end at x,
    // baseline: as kept, at whatever size it was measured, else shaped anew.
    // The characters of it that no font has are added to unknown. Gives
    // its width.
    double draw(PageText& page, const std::string& text, double points, double x, double baseline,
                std::vector<gunichar>& unknown) {
        const auto found = kept.find(text);
        const bool was_kept = found != kept.end();
        Shaped fresh;
        if (!was_kept) fresh = shape(text, points);
        const Shaped& shaped = was_kept ? found->second : fresh;
        const double scale = points / shaped.size;
        x /= scale;
        baseline /= scale;
        for (PangoGlyphItem* run : shaped.runs) {
            add_run(page, text, run, scale, x, baseline);
            x += static_cast<double>(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE;
        }
        unknown.insert(unknown.end(), shaped.unknown.begin(), shaped.unknown.end());
        const double width = shaped.width * scale;
        release(fresh);
        return width;
    }

    // Far more than a job of ordinary labels needs (about 30 MB).
    static constexpr std::size_t max_kept_glyphs = 1 << 20;
    // A merge's: some thousand addresses, held while they are drawn.
    static constexpr std::size_t merge_kept_glyphs = 1 << 16;
};

Measure measure_with(Shaper& shaper) {
    Measure measure;
    measure.width = [&shaper](const std::string& text, double size) {
        return shaper.width(text, size);
    };
    measure.line = [&shaper](double size) { return shaper.line(size); };
    return measure;
}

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

} // namespace

Rendered render_labels(const Job& job, const Options& given, const Settings& settings,
                       const std::string& pdf_path, Reports& reports) {
    const FontChoice font = choose_font(given.font);
    const LabelBox cell = label_box(given, settings.stock, reports);
    PageSize page_size_points = page_size(cell, settings.stock);
    const bool continuous = is_continuous(settings.stock);

    OutputFile file;
    open_output(file, pdf_path);
    // A label's page holds a few text operators: compressing them would
    // cost more time than all else and save a few bytes. The PDF surface
    // reads this switch when it is made.
    const bool compress_set = std::getenv("CAIRO_DEBUG_PDF") != nullptr;
    if (!compress_set) setenv("CAIRO_DEBUG_PDF", "1", 1);
    Surface surface(cairo_pdf_surface_create_for_stream(
        write_to_output, &file, page_size_points.width, page_size_points.height));
    if (!compress_set) unsetenv("CAIRO_DEBUG_PDF");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, given.job_file.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "qlprint");
    Context cr(cairo_create(surface.get()));

    // The PDF surface's font options turn hinting off, so metrics scale
    // with the size; glyph positions stay unrounded for the same reason.
    std::unique_ptr<PangoContext, Unref> context(pango_cairo_create_context(cr.get()));
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    std::unique_ptr<PangoLayout, Unref> empty_line(pango_layout_new(context.get()));
    FontDescription description(pango_font_description_from_string(font.description.c_str()));
    std::unique_ptr<PangoAttrList, Unref> attributes(pango_attr_list_new());
    Shaper shaper;
    shaper.context = context.get();
    shaper.description = description.get();
    shaper.attributes = attributes.get();
    shaper.empty_line = empty_line.get();
    check_family(context.get(), description.get(), reports);

    const Measure measure = measure_with(shaper);
    // A job has one size for all its labels; a merge sizes each label for
    // itself, up to the size a typical address gets in the cell (or the
    // font's own size), never below the floor.
    const bool merge = given.merge;
    const Placement placement =
        merge ? Placement{} : place_labels(job, cell, font.size, measure, settings.valign);
    double cap = 0;
    LineBox line_at_cap;
    std::vector<double> sizes;
    if (merge) {
        Job typical;
        typical.labels.push_back(typical_address);
        cap = font.size ? *font.size
                        : std::max(place_labels(typical, cell, std::nullopt, measure).size,
                                   settings.min_size);
        line_at_cap = shaper.line(cap);
        shaper.forget();
        shaper.max_glyphs = Shaper::merge_kept_glyphs;
        shaper.renew = true;
        sizes.resize(job.labels.size());
    }

    // A stock read through the back is printed as its mirror image, the
    // whole page turned over left to right; the printer's offset, added to
    // every label's place before, still moves it right on the paper.
    auto mirror = [&](cairo_t* target) {
        if (!settings.stock.mirrored) return;
        cairo_translate(target, page_size_points.width + 2 * settings.x_offset, 0);
        cairo_scale(target, -1, 1);
    };

    TextBox text_box;
    Rendered rendered;
    auto enclose = [&](double left, double top, double right, double bottom) {
        if (text_box.empty) {
            text_box = {left, top, right, bottom, false};
            return;
        }
        text_box.left = std::min(text_box.left, left);
        text_box.top = std::min(text_box.top, top);
        text_box.right = std::max(text_box.right, right);
        text_box.bottom = std::max(text_box.bottom, bottom);
    };
    // The labels of only_page (all when it is negative), onto target.
    auto draw_labels = [&](cairo_t* target, int only_page) {
        PageText page;
        page.cr = target;
        int page_number = 0;
        for (std::size_t n = 0; n < job.labels.size(); ++n) {
            const Label& label = job.labels[n];
            const LabelSpot spot = label_spot(settings, static_cast<int>(n));
            if (only_page >= 0 && spot.page != only_page) {
                if (spot.page > only_page) break;
                continue;
            }
            if (spot.page != page_number) {
                flush(page);
                cairo_show_page(target);
                page_number = spot.page;
            }
            Placement here = placement;
            if (merge) {
                // Sized while the PDF is drawn, a copy as its first.
                if (only_page < 0)
                    sizes[n] = n > 0 && job.labels[n - 1].lines == label.lines
                                   ? sizes[n - 1]
                                   : merged_label_size(label, n, cell, font.size, cap,
                                                       settings.min_size, line_at_cap, measure);
                here = label_placement(cell, sizes[n], cap, line_at_cap, settings.valign);
            }
            // A continuous roll's page is as long as its label's lines.
            const double length = continuous ? label_length(here, label, cell, settings.stock) : 0;
            if (continuous && target == cr.get()) {
                cairo_pdf_surface_set_size(surface.get(), page_size_points.width, length);
                rendered.lengths.push_back(length);
            }
            std::vector<gunichar> unknown;
            for (std::size_t i = 0; i < label.lines.size(); ++i) {
                if (label.lines[i].empty()) continue;
                const double baseline = spot.y + baseline_of(here, label, static_cast<int>(i));
                const double width = shaper.draw(page, label.lines[i], here.size, spot.x + here.x,
                                                 baseline, unknown);
                // Each line's box, while the PDF is drawn.
                if (only_page < 0) {
                    const double bottom = baseline - here.ascent + here.line_height;
                    enclose(spot.x + here.x, baseline - here.ascent, spot.x + here.x + width,
                            bottom);
                    if (continuous)
                        rendered.room_below = std::min(rendered.room_below, length - bottom);
                }
            }
            // Once for a label and its copies, and only while the PDF is drawn.
            if (!unknown.empty() && only_page < 0 &&
                (n == 0 || job.labels[n - 1].lines != label.lines ||
                 job.labels[n - 1].source != label.source))
                report_unknown(label, n, unknown, reports);
        }
        flush(page);
    };
    mirror(cr.get());
    draw_labels(cr.get(), -1);
    cairo_show_page(cr.get());
    cr.reset();
    finish_pdf(surface, file, pdf_path);

    // The preview: the first page as the PDF has it, with the outlines
    // that are never printed.
    OutputFile preview;
    if (continuous && !job.labels.empty())
        page_size_points.height = label_length(
            merge ? label_placement(cell, sizes[0], cap, line_at_cap, settings.valign) : placement,
            job.labels[0], cell, settings.stock);
    if (!settings.preview.empty()) {
        open_output(preview, settings.preview);
        const double scale = preview_dpi / points_per_inch;
        Surface image(cairo_image_surface_create(
            CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(page_size_points.width * scale)),
            static_cast<int>(std::lround(page_size_points.height * scale))));
        Context picture(cairo_create(image.get()));
        cairo_set_source_rgb(picture.get(), 1, 1, 1);
        cairo_paint(picture.get());
        cairo_scale(picture.get(), scale, scale);
        Settings outlined = settings;
        if (!has_own_cells(outlined.stock)) {
            outlined.stock.grids = {Grid{}};
            outlined.stock.label_width = outlined.stock.page_width = page_size_points.width;
            outlined.stock.label_height = outlined.stock.page_height = page_size_points.height;
        }
        mirror(picture.get());
        draw_outlines(picture.get(), outlined);
        cairo_set_source_rgb(picture.get(), 0, 0, 0);
        draw_labels(picture.get(), 0);
        picture.reset();
        const cairo_status_t written =
            cairo_surface_write_to_png_stream(image.get(), write_to_output, &preview);
        if (written != CAIRO_STATUS_SUCCESS && preview.error == 0)
            fail(settings.preview + ": " + cairo_status_to_string(written));
    }
    commit_output(file);
    if (!settings.preview.empty()) commit_output(preview);
    // Where the text lies on the paper: a mirrored page's turned over.
    if (settings.stock.mirrored && !text_box.empty) {
        const double axis = page_size_points.width + 2 * settings.x_offset;
        text_box = {axis - text_box.right, text_box.top, axis - text_box.left, text_box.bottom,
                    false};
    }
    rendered.text = text_box;
    return rendered;
}
