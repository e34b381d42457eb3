#include "bench/floors/merge_floors.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cstdlib>
#include <fstream>
#include <pango/pangocairo.h>
#include <string>
#include <vector>

#include "qlprint/stock/stock.h"

namespace {

// The unshaped floor's lines: glyphs from cairo's toy font API, looked up
// character by character, no shaping, and a page's drawn in one call.
struct ToyFont {
    cairo_scaled_font_t* font = nullptr;
    std::vector<cairo_glyph_t> page; // the glyphs of the page being drawn

    // cairo's own font lookup, through fontconfig, once.
    ToyFont(cairo_t* cr, double size) {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, size);
        font = cairo_get_scaled_font(cr);
    }

    void draw(const std::string& line, double x, double baseline) {
        cairo_glyph_t* found = nullptr;
        int count = 0;
        cairo_scaled_font_text_to_glyphs(font, x, baseline, line.data(),
                                         static_cast<int>(line.size()), &found, &count, nullptr,
                                         nullptr, nullptr);
        page.insert(page.end(), found, found + count);
        cairo_glyph_free(found);
    }

    void end_page(cairo_t* cr) {
        cairo_show_glyphs(cr, page.data(), static_cast<int>(page.size()));
        page.clear();
    }
};

// The shaping floor's lines: each shaped once by Pango with the one font
// loaded, the whole line a single item, and a page's glyphs drawn in one
// call with its text. That is the least a program that shapes its lines
// must do; it leaves out font fallback, fitting the size to each label and
// reading CSV.
struct PangoShaping {
    PangoContext* context = nullptr;
    PangoFont* font = nullptr;
    PangoAnalysis analysis{};           // one for every line: the font, left to right
    PangoLanguage* language = nullptr;  // the context's, for Latin lines
    PangoGlyphString* glyphs = nullptr; // reused by every line
    // The page being drawn: its glyphs, and its text and clusters, so the
    // PDF's text reads as typed where glyphs are ligatures, as qlprint's.
    std::vector<cairo_glyph_t> page;
    std::string text;
    std::vector<cairo_text_cluster_t> clusters;

    // The font loaded once, in the PDF's units (points, as the toy font's
    // size). The PDF surface turns hinting off, and positions stay
    // unrounded, as qlprint has them.
    PangoShaping(cairo_t* cr, double size)
        : context(pango_cairo_create_context(cr)), glyphs(pango_glyph_string_new()) {
        pango_context_set_round_glyph_positions(context, FALSE);
        PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
        pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
        font = pango_context_load_font(context, description);
        pango_font_description_free(description);
        language = pango_context_get_language(context);
        analysis.font = font;
        analysis.level = 0;
        analysis.gravity = PANGO_GRAVITY_SOUTH;
        analysis.script = PANGO_SCRIPT_LATIN;
        analysis.language = language;
        cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)));
    }
    PangoShaping(const PangoShaping&) = delete;
    PangoShaping& operator=(const PangoShaping&) = delete;
    ~PangoShaping() {
        pango_glyph_string_free(glyphs);
        g_object_unref(font);
        g_object_unref(context);
    }

    // Shaped in the script of its letters (each line has one), so the
    // font's rules for Greek and Cyrillic apply to them.
    void draw(const std::string& line, double x, double baseline) {
        GUnicodeScript script = G_UNICODE_SCRIPT_LATIN;
        for (const char* p = line.c_str(); *p; p = g_utf8_next_char(p)) {
            const GUnicodeScript own = g_unichar_get_script(g_utf8_get_char(p));
            if (own != G_UNICODE_SCRIPT_COMMON && own != G_UNICODE_SCRIPT_INHERITED) {
                script = own;
                break;
            }
        }
        if (script != static_cast<GUnicodeScript>(analysis.script)) {
            analysis.script = static_cast<guint8>(script);
            PangoLanguage* sample =
                pango_script_get_sample_language(static_cast<PangoScript>(script));
            analysis.language = script == G_UNICODE_SCRIPT_LATIN || !sample ? language : sample;
        }
        const int length = static_cast<int>(line.size());
        pango_shape_with_flags(line.data(), length, line.data(), length, &analysis, glyphs,
                               PANGO_SHAPE_NONE);
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyphGeometry& geometry = glyphs->glyphs[i].geometry;
            page.push_back({glyphs->glyphs[i].glyph,
                            x + static_cast<double>(geometry.x_offset) / PANGO_SCALE,
                            baseline + static_cast<double>(geometry.y_offset) / PANGO_SCALE});
            x += static_cast<double>(geometry.width) / PANGO_SCALE;
        }
        // A cluster is the glyphs from one byte offset, left to right; its
        // num_bytes holds that offset until the next cluster's is known.
        const std::size_t first = clusters.size();
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            if (i == 0 || glyphs->log_clusters[i] != glyphs->log_clusters[i - 1])
                clusters.push_back({glyphs->log_clusters[i], 0});
            ++clusters.back().num_glyphs;
        }
        for (std::size_t c = first; c < clusters.size(); ++c) {
            const int end = c + 1 < clusters.size() ? clusters[c + 1].num_bytes : length;
            clusters[c].num_bytes = end - clusters[c].num_bytes;
        }
        text += line;
    }

    void end_page(cairo_t* cr) {
        cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), page.data(),
                               static_cast<int>(page.size()), clusters.data(),
                               static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
        page.clear();
        text.clear();
        clusters.clear();
    }
};

// A floor: the lines file drawn on 5160 sheets at one size by Lines, the
// label's lines from its cell's margins down.
template <typename Lines> int floor_program(const char* lines_path, const char* pdf_path) {
    const Stock& stock = *find_stock("5160");
    std::ifstream in(lines_path, std::ios::binary);
    std::vector<std::vector<std::string>> labels(1);
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            labels.emplace_back();
        else
            labels.back().push_back(line);
    }
    if (labels.back().empty()) labels.pop_back();

    // Uncompressed, as qlprint writes its PDF.
    setenv("CAIRO_DEBUG_PDF", "1", 1);
    cairo_surface_t* surface =
        cairo_pdf_surface_create(pdf_path, stock.page_width, stock.page_height);
    cairo_t* cr = cairo_create(surface);
    const double size = 12;
    bool good = true;
    {
        Lines lines(cr, size);
        const int per_sheet = labels_per_sheet(stock);
        for (std::size_t k = 0; k < labels.size(); ++k) {
            const int index = static_cast<int>(k) % per_sheet;
            if (k > 0 && index == 0) {
                lines.end_page(cr);
                cairo_show_page(cr);
            }
            const Cell cell = cell_of(stock, index);
            double baseline = cell.y + 4.5 + size;
            for (const std::string& line : labels[k]) {
                lines.draw(line, cell.x + 18, baseline);
                baseline += size * 1.17;
            }
        }
        lines.end_page(cr);
        cairo_show_page(cr);
        good = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    good = good && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return good ? 0 : 1;
}

} // namespace

int unshaped_floor_program(const char* lines_path, const char* pdf_path) {
    return floor_program<ToyFont>(lines_path, pdf_path);
}

int shaping_floor_program(const char* lines_path, const char* pdf_path) {
    return floor_program<PangoShaping>(lines_path, pdf_path);
}
