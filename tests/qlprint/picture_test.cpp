// The calibration page and the preview, looked at as pictures: the page
// and image sizes, and known cells' outlines where the stock says, moved
// by the offsets; the outlines in the preview only, never in the PDF.
#include <gtest/gtest.h>

#include <cairo.h>
#include <memory>

#include "qlprint/length.h"
#include "qlprint/stock/stock.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

// Turns millimetres into points, the unit of cells and word boxes: 2 * mm is 2 mm in points.
constexpr double mm = points_per_mm;

// Reads a PNG into grey values, row by row from the top. A file that cannot be read gives the
// picture as constructed, without pixels, so callers check the width and height.
Picture png_picture(const std::string& path) {
    // On failure cairo returns a surface in an error state rather than null, so the status can be
    // asked and the surface destroyed either way.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
        cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
    Picture picture;
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return picture;
    // cairo wants pending drawing finished before the pixels are read directly.
    cairo_surface_flush(image.get());
    picture.width = cairo_image_surface_get_width(image.get());
    picture.height = cairo_image_surface_get_height(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    const unsigned char* data = cairo_image_surface_get_data(image.get());
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Rows are stride bytes apart, which may be more than width * 4. cairo stores a pixel
            // as one 32-bit number in the machine's byte order, so reading it whole makes the
            // shifts for red, green and blue right on each machine. The top byte is ignored.
            const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
            picture.grey.push_back(static_cast<unsigned char>(
                ((pixel >> 16 & 255) + (pixel >> 8 & 255) + (pixel & 255)) / 3));
        }
    return picture;
}

// Whether the cell's outline, moved by dx, dy, is drawn: its edges dark at
// their middles, the cell's inside and the gap beside it clear.
void expect_outline(const Picture& picture, const Cell& cell, double dx, double dy,
                    const std::string& what) {
    // The offsets are in points, positive to the right and down. Edges must be darker than 160 and
    // the inside lighter than 240, so a washed-out grey in between passes for neither.
    const double x = cell.x + dx, y = cell.y + dy;
    EXPECT_LT(picture.darkest_near(x, y + cell.height / 2), 160) << what << " left edge";
    EXPECT_LT(picture.darkest_near(x + cell.width, y + cell.height / 2), 160) << what << " right";
    EXPECT_LT(picture.darkest_near(x + cell.width / 2, y), 160) << what << " top edge";
    EXPECT_LT(picture.darkest_near(x + cell.width / 2, y + cell.height), 160) << what << " bottom";
    EXPECT_GT(picture.darkest_near(x + cell.width / 2, y + cell.height / 2), 240)
        << what << " inside";
}

TEST(QlprintPicture, TheCalibrationPage) {
    const struct {
        const char* stock;
        EnvVars env;
        double dx, dy;
        const char* page_size;
    } cases[] = {
        {"5160", {}, 0, 0, "612 x 792 pts (letter)"},
        {"L7163", {{"QLPRINT_OFFSET", "2m -1.5m"}}, 2 * mm, -1.5 * mm, "595.276 x 841.89 pts (A4)"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        // A copy, because the cases are const and the output's name has to be added.
        EnvVars env = c.env;
        env.push_back({"QLPRINT_PDF", "cal.pdf"});
        const RunResult run = run_qlprint_binary({"--calibrate", c.stock}, dir.path, "", env);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const PdfInfo info = pdf_info(dir.file("cal.pdf"));
        EXPECT_EQ(info.pages, 1);
        EXPECT_EQ(info.page_size, c.page_size);
        const Picture picture = rendered(dir, "cal.pdf");
        const Stock& stock = *find_stock(c.stock);
        // The first and the last cell: an error in the spacing adds up over the sheet and shows
        // most at the last. Cells are numbered from 1 here and from 0 in cell_of.
        for (int cell : {1, labels_per_sheet(stock)})
            expect_outline(picture, cell_of(stock, cell - 1), c.dx, c.dy,
                           std::string(c.stock) + " cell " + std::to_string(cell));
    }
}

// With no stock named, the configured one; by default calibrate.pdf.
TEST(QlprintPicture, CalibratesTheChosenStock) {
    ScratchDir dir;
    const RunResult run =
        run_qlprint_binary({"--calibrate"}, dir.path, "", {{"QLPRINT_STOCK", "L7159"}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pdf_info(dir.file("calibrate.pdf")).page_size, "595.276 x 841.89 pts (A4)");
    const Picture picture = rendered(dir, "calibrate.pdf");
    // Index 23 is cell 24, as the label for the message says.
    expect_outline(picture, cell_of(*find_stock("L7159"), 23), 0, 0, "L7159 cell 24");

    const RunResult bad = run_qlprint_binary({"--calibrate", "5162"}, dir.path);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "qlprint: --calibrate: \"5162\" is not a stock; the nearest: \"5160\", \"5161\", "
              "\"5163\" (qlprint --list-stock lists them)\n");
    // A second stock name is refused, not ignored.
    const RunResult extra = run_qlprint_binary({"--calibrate", "5160", "5161"}, dir.path);
    EXPECT_EQ(extra.status, 2);
}

// No text of the calibration page overlaps another, on a page as short as
// the roll's too: the caption keeps clear of the rulers' numbers.
TEST(QlprintPicture, TheCalibrationTextNeverOverlaps) {
    for (const char* stock : {"roll-4x1", "5160", "L7159"}) {
        ScratchDir dir;
        const RunResult run = run_qlprint_binary({"--calibrate", stock}, dir.path);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<PdfWord> words = pdf_words(dir.file("calibrate.pdf"));
        // With no words the loops below would have nothing to compare and would pass, so a page
        // without text has to fail here.
        EXPECT_GT(words.size(), 8u) << stock;
        bool caption = false;
        for (std::size_t i = 0; i < words.size(); ++i) {
            caption = caption || words[i].text == "offsets";
            for (std::size_t j = i + 1; j < words.size(); ++j) {
                const PdfWord &a = words[i], &b = words[j];
                // Two boxes are apart when a gap, or a shared edge, separates them in at least one
                // direction. Words on one line share their heights and are told apart by x.
                const bool apart = a.x_max <= b.x_min || b.x_max <= a.x_min || a.y_max <= b.y_min ||
                                   b.y_max <= a.y_min;
                EXPECT_TRUE(apart) << stock << ": \"" << a.text << "\" and \"" << b.text << '"';
            }
        }
        // Shows that the caption was among the words compared; if it were missing, there would be
        // no overlap to find.
        EXPECT_TRUE(caption) << stock;
    }
}

TEST(QlprintPicture, ThePreviewShowsTheOutlinesThePdfHasNot) {
    ScratchDir dir;
    write_file(dir.file("name.fil"), label_job({{"One"}, {"Two"}, {"Three"}}));
    // Starting at cell 5 leaves cells 1 to 4 empty, so an outline in cell 1 cannot be mistaken for
    // part of a label. The offset moves everything 1 mm to the right.
    const RunResult run = run_qlprint_binary({"name.fil", "+st", "L7160", "+sl", "5", "+xo", "1m"},
                                             dir.path, "", {{"QLPRINT_PREVIEW", "look.png"}});
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture preview = png_picture(dir.file("look.png"));
    EXPECT_EQ(preview.width, 1240); // 210 mm at 150 dpi, to the nearest pixel
    EXPECT_EQ(preview.height, 1754);
    const Stock& stock = *find_stock("L7160");
    const Cell empty = cell_of(stock, 0), used = cell_of(stock, 4);
    expect_outline(preview, empty, 1 * mm, 0, "preview cell 1");
    // The text is drawn as in the PDF.
    const Picture pdf = rendered(dir, "labels.pdf");
    // The same spot, the middle of cell 1's left edge, was dark in the preview. The next line asks
    // the same of the top edge of a cell that is printed on.
    EXPECT_GT(pdf.darkest_near(empty.x + 1 * mm, empty.y + empty.height / 2), 250);
    EXPECT_GT(pdf.darkest_near(used.x + used.width / 2 + 1 * mm, used.y), 250);
    const std::vector<PdfWord> words = pdf_words(dir.file("labels.pdf"));
    ASSERT_FALSE(words.empty());
    const PdfWord& one = words[0];
    // The word's box comes from the PDF and is looked up in both pictures, so the preview has to
    // have its text in the same place.
    EXPECT_LT(pdf.darkest_in(one.x_min, one.y_min, one.x_max, one.y_max), 100);
    EXPECT_LT(preview.darkest_in(one.x_min, one.y_min, one.x_max, one.y_max), 100);

    // +pv over the variable; on the roll the page's own outline.
    const RunResult roll = run_qlprint_binary({"name.fil", "+pv", "roll.png"}, dir.path, "",
                                              {{"QLPRINT_PREVIEW", "other.png"}});
    ASSERT_EQ(roll.status, 0) << roll.err;
    // The option replaces the variable's file; it does not add a second one.
    EXPECT_FALSE(file_exists(dir.file("other.png")));
    const Picture first = png_picture(dir.file("roll.png"));
    // 4 by 1 in at 150 dpi. The job has three labels, but the picture is one label high.
    EXPECT_EQ(first.width, 600);
    EXPECT_EQ(first.height, 150);
    // In points the page is 288 by 72, so this is the middle of its bottom edge.
    EXPECT_LT(first.darkest_near(144, 72), 160);
}

} // namespace
