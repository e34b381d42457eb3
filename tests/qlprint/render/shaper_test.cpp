// Lines shaped with the text engine: widths of lines far wider than any
// label, whose sum in the engine's units is beyond a 32-bit integer, and
// the shapes kept for drawing bounded however many lines a job has.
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

TEST(QlprintShaper, TheLinesKeptForDrawingStayBoundedAndTheFirstAreKept) {
    cairo_surface_t* surface = cairo_pdf_surface_create(nullptr, 100, 100);
    cairo_t* cr = cairo_create(surface);
    {
        Shaper shaper(cr, "Sans");
        const Measure measure = measure_with(shaper);
        // 10,000 distinct lines of 25 glyphs: 250,000 glyphs, some 14 MB
        // if all were kept.
        for (int n = 0; n < 10'000; ++n) {
            std::string line = std::to_string(100'000 + n) + " Main Street, Springfield";
            line.resize(25, '.');
            measure.width(line, 12);
        }
        EXPECT_LE(shaper.kept_glyphs, 100'000u);
        EXPECT_EQ(shaper.kept.count("100000 Main Street, Sprin"), 1u)
            << "a job's first lines, and so its copies, are drawn from what was kept";
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace
