// Lines shaped with the text engine: widths of lines far wider than any
// label, whose sum in the engine's units is beyond a 32-bit integer.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <string>

#include "qlprint/render/shaper.h"

namespace {

TEST(QlprintShaper, AWidthBeyondTheEnginesIntegerIsMeasuredWhole) {
    cairo_surface_t* surface = cairo_pdf_surface_create(nullptr, 100, 100);
    cairo_t* cr = cairo_create(surface);
    {
        Shaper shaper(cr, "Sans");
        const Measure measure = measure_with(shaper);
        // At 1,000 points a "W" is near 1,000 points wide: 5,000 of them
        // are about 5e9 units, where a 32-bit sum wraps.
        const double one = measure.width(std::string(1000, 'W'), 1000);
        const double five = measure.width(std::string(5000, 'W'), 1000);
        EXPECT_GT(one, 100'000);
        EXPECT_NEAR(five, 5 * one, 1e-6 * five);
        // Drawn, it advances as far as it was measured.
        PageText page;
        page.cr = cr;
        std::vector<gunichar> unknown;
        const double drawn =
            draw_line(shaper, page, std::string(5000, 'W'), 1000, 0, 1000, unknown);
        EXPECT_NEAR(drawn, five, 1e-6 * five);
        ASSERT_FALSE(page.glyphs.empty());
        EXPECT_NEAR(page.glyphs.back().x, five * 4999 / 5000, 1e-3 * five);
        flush(page);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace
