#include "qlprint/render/shaper.h"

#include <cmath>
#include <cstdint>

namespace {

// A Shaped does not free its runs by itself, so one not moved into kept has to end here. On an
// empty one this does nothing.
void release(Shaped& shaped) {
    for (PangoGlyphItem* run : shaped.runs)
        pango_glyph_item_free(run);
    shaped.runs.clear();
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

// A run's advance width in Pango units, summed in 64 bits: Pango's own sum
// is an int, which wraps on a line some hundred thousand glyphs long.
std::int64_t run_width(const PangoGlyphString* glyphs) {
    std::int64_t width = 0;
    for (int i = 0; i < glyphs->num_glyphs; ++i)
        width += glyphs->glyphs[i].geometry.width;
    return width;
}

// Adds a run of line to the page, shaped at 1/scale of the page's size:
// its glyphs from x on the baseline, both in the scaled space.
void add_run(PageText& page, const std::string& line, PangoGlyphItem* run, double scale, double x,
             double baseline) {
    // The number of such a glyph is no index into a font, so Pango draws the whole run. What was
    // gathered goes out first, which keeps the page's text in the order the runs were added.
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
    // One call to cairo_show_text_glyphs takes one font, one scale and one cluster direction, so a
    // change in any of them ends the batch. After a flush the font is null, and flushing again
    // here draws nothing.
    if (page.font != run->item->analysis.font || page.scale != scale || backward || page.backward)
        flush(page);
    page.font = run->item->analysis.font;
    page.scale = scale;
    page.backward = backward;
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
        // Pango counts in 1024ths of a unit: a width of 5632 moves x on by 5.5. Offsets shift
        // their own glyph and not the ones after it.
        const PangoGlyphGeometry& geometry = run->glyphs->glyphs[i].geometry;
        page.glyphs.push_back({run->glyphs->glyphs[i].glyph,
                               x + static_cast<double>(geometry.x_offset) / PANGO_SCALE,
                               baseline + static_cast<double>(geometry.y_offset) / PANGO_SCALE});
        x += static_cast<double>(geometry.width) / PANGO_SCALE;
    }
    // Cairo needs clusters that add up to the bytes and glyphs given. In a right-to-left run glyph
    // indexes fall as the text advances, from 2 to -1 for a cluster of three, hence the absolute
    // value.
    PangoGlyphItemIter cluster;
    for (gboolean more = pango_glyph_item_iter_init_start(&cluster, run, line.c_str()); more;
         more = pango_glyph_item_iter_next_cluster(&cluster))
        page.clusters.push_back({cluster.end_index - cluster.start_index,
                                 std::abs(cluster.end_glyph - cluster.start_glyph)});
    page.text.append(line, static_cast<std::size_t>(run->item->offset),
                     static_cast<std::size_t>(run->item->length));
}

// The item Pango makes of a plain letter at the shaper's size, made once.
bool has_plain_item(Shaper& shaper) {
    if (shaper.plain_item) return true;
    GList* items = pango_itemize(shaper.context.get(), "a", 0, 1, shaper.attributes.get(), nullptr);
    // A lone item stays with the shaper and only its list cell is freed. Otherwise the items go
    // too, plain_item stays null, and one_item leaves the line to Pango.
    if (items && !items->next)
        shaper.plain_item = static_cast<PangoItem*>(items->data);
    else
        g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
    if (items && !items->next) g_list_free(items);
    return shaper.plain_item != nullptr;
}

// text as one item, when it is of one simple script the font has whole:
// else null, and Pango itemizes it.
PangoItem* one_item(Shaper& shaper, const std::string& text) {
    if (!has_plain_item(shaper)) return nullptr;
    constexpr gunichar simple = 0x590; // Latin, Greek, Cyrillic, Armenian: left to right
    std::vector<signed char>& covered = shaper.covered;
    if (covered.empty()) covered.assign(simple, -1);
    GUnicodeScript script = G_UNICODE_SCRIPT_COMMON;
    int characters = 0;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p), ++characters) {
        const gunichar c = g_utf8_get_char(p);
        if (c < 0x20 || c >= simple) return nullptr;
        if (covered[c] < 0)
            covered[c] = pango_font_has_char(shaper.plain_item->analysis.font, c) ? 1 : 0;
        if (!covered[c]) return nullptr;
        const GUnicodeScript own = g_unichar_get_script(c);
        // Digits, spaces and punctuation go with any script. "Köln 50" stays Latin, while a line
        // with both a Latin and a Greek letter gives null at the second script.
        if (own == G_UNICODE_SCRIPT_COMMON || own == G_UNICODE_SCRIPT_INHERITED) continue;
        if (script == G_UNICODE_SCRIPT_COMMON)
            script = own;
        else if (own != script)
            return nullptr;
    }
    PangoItem* item = pango_item_copy(shaper.plain_item);
    item->offset = 0;
    item->length = static_cast<int>(text.size());
    item->num_chars = characters;
    if (script != G_UNICODE_SCRIPT_COMMON && script != shaper.plain_item->analysis.script) {
        item->analysis.script = script;
        if (PangoLanguage* language =
                pango_script_get_sample_language(static_cast<PangoScript>(script)))
            item->analysis.language = language;
    }
    return item;
}

// The count goes back to zero with the map, since it is the sum of the glyphs held there.
// Iterators into kept are invalid afterwards.
void forget(Shaper& shaper) {
    for (auto& entry : shaper.kept)
        release(entry.second);
    shaper.kept.clear();
    shaper.kept_glyphs = 0;
}

void set_size(Shaper& shaper, double points) {
    if (points == shaper.size) return;
    shaper.size = points;
    pango_font_description_set_absolute_size(shaper.description.get(), points * PANGO_SCALE);
    pango_context_set_font_description(shaper.context.get(), shaper.description.get());
    pango_layout_set_font_description(shaper.empty_line.get(), shaper.description.get());
    // The item's font is of the old size, so has_plain_item has to make another. Lines in kept
    // stay, as each records the size it was shaped at.
    if (shaper.plain_item) pango_item_free(shaper.plain_item);
    shaper.plain_item = nullptr;
}

// One item of text shaped, its glyphs added to shaped's runs.
void shape_item(Shaped& shaped, const std::string& text, PangoItem* item) {
    PangoGlyphString* glyphs = pango_glyph_string_new();
    // Unrounded positions, so widths scale with the size.
    pango_shape_with_flags(text.data() + item->offset, item->length, text.data(),
                           static_cast<int>(text.size()), &item->analysis, glyphs,
                           PANGO_SHAPE_NONE);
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

Shaped shape(Shaper& shaper, const std::string& text, double points) {
    set_size(shaper, points);
    Shaped shaped;
    shaped.size = points;
    const int length = static_cast<int>(text.size());
    PangoItem* one = one_item(shaper, text);
    GList* items = one ? g_list_prepend(nullptr, one)
                       : pango_itemize(shaper.context.get(), text.data(), 0, length,
                                       shaper.attributes.get(), nullptr);
    GList* visual = pango_reorder_items(items);
    std::int64_t width = 0;
    for (GList* node = visual; node; node = node->next) {
        shape_item(shaped, text, static_cast<PangoItem*>(node->data));
        width += run_width(shaped.runs.back()->glyphs);
    }
    g_list_free(visual);
    g_list_free(items);
    shaped.width = static_cast<double>(width) / PANGO_SCALE;
    return shaped;
}

// The advance width of text at points, its shaping kept for drawing.
double line_width(Shaper& shaper, const std::string& text, double points) {
    const auto found = shaper.kept.find(text);
    if (found != shaper.kept.end() && found->second.size == points) return found->second.width;
    Shaped shaped = shape(shaper, text, points);
    const double result = shaped.width;
    // Worked out before forget, which makes found invalid. A text already kept at another size is
    // not replaced.
    const bool is_new = found == shaper.kept.end();
    // With a merge's bound of 65536 glyphs and 65000 held, a new line of 600 empties the store and
    // is then kept alone. Without renew, a line that does not fit is released, and draw_line
    // shapes it again.
    if (is_new && shaper.renew && shaper.kept_glyphs + shaped.glyphs > shaper.max_glyphs)
        forget(shaper);
    if (is_new && shaper.kept_glyphs + shaped.glyphs <= shaper.max_glyphs) {
        shaper.kept_glyphs += shaped.glyphs;
        shaper.kept.emplace(text, std::move(shaped));
    } else {
        release(shaped);
    }
    return result;
}

} // namespace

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

// The PDF surface's font options turn hinting off, so metrics scale with
// the size; glyph positions stay unrounded for the same reason.
Shaper::Shaper(cairo_t* cr, const std::string& font) : context(pango_cairo_create_context(cr)) {
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    empty_line.reset(pango_layout_new(context.get()));
    description.reset(pango_font_description_from_string(font.c_str()));
    attributes.reset(pango_attr_list_new());
}

Shaper::~Shaper() {
    forget(*this);
    if (plain_item) pango_item_free(plain_item);
}

LineBox line_box(Shaper& shaper, double points) {
    set_size(shaper, points);
    PangoRectangle logical;
    // An empty layout still has one line as high as its font, so no text is needed to find height
    // and baseline.
    pango_layout_get_extents(shaper.empty_line.get(), nullptr, &logical);
    return {static_cast<double>(logical.height) / PANGO_SCALE,
            static_cast<double>(pango_layout_get_baseline(shaper.empty_line.get())) / PANGO_SCALE};
}

void keep_for_merge(Shaper& shaper) {
    forget(shaper);
    shaper.max_glyphs = Shaper::merge_kept_glyphs;
    shaper.renew = true;
}

double draw_line(Shaper& shaper, PageText& page, const std::string& text, double points, double x,
                 double baseline, std::vector<gunichar>& unknown) {
    const auto found = shaper.kept.find(text);
    const bool was_kept = found != shaper.kept.end();
    Shaped fresh;
    if (!was_kept) fresh = shape(shaper, text, points);
    const Shaped& shaped = was_kept ? found->second : fresh;
    const double scale = points / shaped.size;
    x /= scale;
    baseline /= scale;
    for (PangoGlyphItem* run : shaped.runs) {
        add_run(page, text, run, scale, x, baseline);
        x += static_cast<double>(run_width(run->glyphs)) / PANGO_SCALE;
    }
    unknown.insert(unknown.end(), shaped.unknown.begin(), shaped.unknown.end());
    const double width = shaped.width * scale;
    release(fresh);
    return width;
}

Measure measure_with(Shaper& shaper) {
    Measure measure;
    // Both functions hold the shaper by reference, so it has to outlive the Measure.
    measure.width = [&shaper](const std::string& text, double size) {
        return line_width(shaper, text, size);
    };
    measure.line = [&shaper](double size) { return line_box(shaper, size); };
    return measure;
}
