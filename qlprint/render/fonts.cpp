/*
 * Turns the option text into a font description and a separate size, and later compares the family
 * asked for with the one Pango loads. choose_font parses through parse_font, which may parse a
 * second time to keep "Roman" in the family, then fills in a missing family and moves the size out
 * of the description. check_family needs a Pango context, so it runs once one exists, and it
 * reports a substitute without changing the description.
 */
#include "qlprint/render/fonts.h"

#include <cstdio>
#include <sstream>
#include <strings.h>
#include <vector>

#include "qlprint/layout/layout.h"
#include "qlprint/render/graphics.h"
#include "qlprint/text.h"

namespace {

FontDescription parse_description(const std::string& text) {
    return FontDescription(pango_font_description_from_string(text.c_str()));
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i)
        text += (text.empty() ? "" : " ") + words[i];
    return text;
}

// "Roman" is a style word to Pango, but a family's last word far more
// often (Times New Roman, Nimbus Roman): the family keeps every word up to
// its last "Roman".
FontDescription parse_font(const std::string& text) {
    FontDescription description = parse_description(text);
    const char* family = pango_font_description_get_family(description.get());
    if (!family) return description;
    const std::vector<std::string> words = words_of(text);
    std::size_t family_words = 0;
    // Finds how many leading words Pango took as the family, by growing a prefix until it equals
    // the family: for "Times New Roman Bold 12" Pango's family is "Times New", so this stops at 2.
    // Where no prefix matches, as when parsing changed the family's spacing, the first parse
    // stands.
    while (family_words < words.size() && joined(words, 0, family_words) != family)
        ++family_words;
    if (joined(words, 0, family_words) != family) return description;
    // Searches from the end so that the last "Roman" wins, stopping at the words already in the
    // family. The comma ends the family in Pango's syntax: the example becomes "Times New Roman,
    // Bold 12", whose weight and size are parsed as before.
    for (std::size_t i = words.size(); i-- > family_words;) {
        if (strcasecmp(words[i].c_str(), "Roman") != 0) continue;
        return parse_description(joined(words, 0, i + 1) + ", " +
                                 joined(words, i + 1, words.size()));
    }
    return description;
}

// The generic names fontconfig resolves to whatever font the system
// prefers: any family it gives for them is the one asked for.
bool is_generic_family(const std::string& family) {
    for (const char* generic : {"Sans", "Serif", "Monospace", "sans-serif", "Mono"})
        if (strcasecmp(family.c_str(), generic) == 0) return true;
    return false;
}

} // namespace

FontChoice choose_font(const std::string& text) {
    FontDescription description = parse_font(text);
    if (!(pango_font_description_get_set_fields(description.get()) & PANGO_FONT_MASK_FAMILY))
        pango_font_description_set_family(description.get(), "Sans");
    FontChoice choice;
    if (pango_font_description_get_set_fields(description.get()) & PANGO_FONT_MASK_SIZE) {
        // Device units are points on a PDF page, so pixels are points too.
        const double size =
            static_cast<double>(pango_font_description_get_size(description.get())) / PANGO_SCALE;
        if (size < min_font_size || size > max_font_size) {
            char message[160];
            std::snprintf(message, sizeof message,
                          "+fo: a font size of %g points is out of range (%g to %g)", size,
                          min_font_size, max_font_size);
            fail(message);
        }
        choice.size = size;
        // The size travels on in choice.size alone, so the text of the description must not carry
        // it too.
        pango_font_description_unset_fields(description.get(), PANGO_FONT_MASK_SIZE);
    }
    char* description_text = pango_font_description_to_string(description.get());
    choice.description = description_text;
    g_free(description_text);
    return choice;
}

void check_family(PangoContext* context, const PangoFontDescription* description,
                  Reports& reports) {
    const char* asked = pango_font_description_get_family(description);
    if (!asked) return;
    std::vector<std::string> names;
    std::istringstream list(asked);
    for (std::string name; std::getline(list, name, ',');)
        if (!trimmed(name).empty()) names.emplace_back(trimmed(name));
    // One generic name anywhere in the list is enough, since whatever is loaded then counts as
    // asked for.
    for (const std::string& name : names)
        if (is_generic_family(name)) return;
    PangoFont* font = pango_context_load_font(context, description);
    if (!font) return;
    FontDescription used(pango_font_describe(font));
    g_object_unref(font);
    const char* family = pango_font_description_get_family(used.get());
    if (!family) return;
    for (const std::string& name : names)
        if (strcasecmp(name.c_str(), family) == 0) return;
    notice(reports,
           std::string("font \"") + asked + "\" not found; printed in \"" + family + "\" instead");
}
