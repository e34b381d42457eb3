// The preview through the real program: its image at the preview's
// resolution, and a page too big for the most pixels drawn smaller, said.
#include <gtest/gtest.h>

#include "tests/qlprint/qlprint_helpers.h"

namespace {

// A PNG's width and height, from its header.
std::pair<int, int> png_size(const std::string& bytes) {
    const auto at = [&bytes](std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(bytes[i]) << 24 |
                                static_cast<unsigned char>(bytes[i + 1]) << 16 |
                                static_cast<unsigned char>(bytes[i + 2]) << 8 |
                                static_cast<unsigned char>(bytes[i + 3]));
    };
    if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return {-1, -1};
    return {at(16), at(20)};
}

TEST(QlprintPreview, APageBeyondTheMostPixelsIsDrawnSmallerAndSaidSo) {
    const struct {
        const char *width, *length;
        int pixels_wide, pixels_tall;
        const char* said;
    } cases[] = {
        {"3i", "1i", 450, 150, ""},
        {"200i", "2i", 4000, 40,
         "qlprint: +pv: the page is drawn at 20.0 dpi to stay within 4000 x 4000 pixels\n"},
        {"2i", "200i", 40, 4000,
         "qlprint: +pv: the page is drawn at 20.0 dpi to stay within 4000 x 4000 pixels\n"},
        {"30i", "27i", 4000, 3600,
         "qlprint: +pv: the page is drawn at 133.3 dpi to stay within 4000 x 4000 pixels\n"},
    };
    ScratchDir dir;
    write_file(dir.file("name.fil"), label_job({{"Ann", "Oslo", ""}}));
    for (const auto& c : cases) {
        const RunResult run = run_qlprint_binary(
            {"name.fil", "+pw", c.width, "+pl", c.length, "+lm", "0", "+pv", "p.png"}, dir.path);
        const std::string page = std::string(c.width) + " x " + c.length;
        ASSERT_EQ(run.status, 0) << page << ": " << run.err;
        EXPECT_EQ(run.err, c.said) << page;
        EXPECT_EQ(png_size(read_file(dir.file("p.png"))),
                  std::make_pair(c.pixels_wide, c.pixels_tall))
            << page;
    }
}

} // namespace
