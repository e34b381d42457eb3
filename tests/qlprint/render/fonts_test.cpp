// The +fo text read as a font: the family it names (a family's last word
// "Roman" stays in it), its size apart, and the sizes refused.
#include <gtest/gtest.h>

#include <pango/pango.h>

#include "qlprint/diagnostics.h"
#include "qlprint/render/fonts.h"

namespace {

// The family and weight the text engine reads from a choice's description.
struct Read {
    std::string family;
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    bool sized = false;
};

// The description is parsed by Pango itself and not compared as text, so the test holds however
// choose_font words it.
Read read_back(const FontChoice& choice) {
    PangoFontDescription* description =
        pango_font_description_from_string(choice.description.c_str());
    Read read;
    // The family's text belongs to the description and has to be copied before that is freed. It
    // is null when no family is named.
    if (const char* family = pango_font_description_get_family(description)) read.family = family;
    read.weight = pango_font_description_get_weight(description);
    // The mask tells whether a size was set at all, which a size of 0 would not show.
    read.sized = pango_font_description_get_set_fields(description) & PANGO_FONT_MASK_SIZE;
    pango_font_description_free(description);
    return read;
}

TEST(QlprintFontChoice, TheFamilySizeAndStyleOfTheText) {
    // Pango takes a last word "Roman" for a style, so "Times New Roman" handed on as it stands
    // would read back as the family "Times New". Text without a family gives "Sans", and text
    // without a number gives no size, not a size of 0.
    const struct {
        const char* text;
        const char* family;
        PangoWeight weight;
        std::optional<double> size;
    } cases[] = {
        {"", "Sans", PANGO_WEIGHT_NORMAL, std::nullopt},
        {"12", "Sans", PANGO_WEIGHT_NORMAL, 12},
        {"DejaVu Serif 9.5", "DejaVu Serif", PANGO_WEIGHT_NORMAL, 9.5},
        {"Times New Roman", "Times New Roman", PANGO_WEIGHT_NORMAL, std::nullopt},
        {"Times New Roman Bold 12", "Times New Roman", PANGO_WEIGHT_BOLD, 12},
        {"nimbus roman bold", "nimbus roman", PANGO_WEIGHT_BOLD, std::nullopt},
        {"Sans Bold", "Sans", PANGO_WEIGHT_BOLD, std::nullopt},
    };
    for (const auto& c : cases) {
        const FontChoice choice = choose_font(c.text);
        const Read read = read_back(choice);
        EXPECT_EQ(read.family, c.family) << c.text << " gives " << choice.description;
        EXPECT_EQ(read.weight, c.weight) << c.text << " gives " << choice.description;
        EXPECT_FALSE(read.sized) << c.text << ": the size is kept apart";
        EXPECT_EQ(choice.size, c.size) << c.text;
    }
}

TEST(QlprintFontChoice, ASizeOutOfRangeFailsNamingTheOption) {
    for (const char* text : {"Sans 2000", "Sans 0.5"}) {
        try {
            choose_font(text);
            // This records the failure without throwing, so the second text is still tried.
            ADD_FAILURE() << text << " was taken";
        } catch (const Failure& failure) {
            // Searching back from position 0 can match only at the start, which makes this a test
            // of the prefix.
            EXPECT_EQ(failure.message.rfind("+fo: a font size of ", 0), 0u) << failure.message;
            EXPECT_NE(failure.message.find("is out of range (1 to 1000)"), std::string::npos)
                << failure.message;
        }
    }
    // Both ends of the range are themselves allowed.
    EXPECT_EQ(choose_font("Sans 1").size, 1.0);
    EXPECT_EQ(choose_font("Sans 1000").size, 1000.0);
}

} // namespace
