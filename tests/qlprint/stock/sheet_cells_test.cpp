// A sheet's cells as plain data: in reading order across all of its
// layouts (rows by their tops, each from the left), which +sl counts too;
// cells a little over the page's edge printed with a note, farther
// refused; and which refused stocks the calibration page still draws.
#include <gtest/gtest.h>

#include <utility>

#include "qlprint/layout/layout.h"
#include "qlprint/length.h"
#include "qlprint/stock/stock.h"

namespace {

constexpr double mm = points_per_mm;

// A Letter sheet of 50 x 20 point labels in the grids given.
Stock sheet_of(std::vector<Grid> grids) {
    Stock stock;
    stock.name = "test";
    stock.page_width = 612;
    stock.page_height = 792;
    stock.label_width = 50;
    stock.label_height = 20;
    stock.grids = std::move(grids);
    return stock;
}

using Corners = std::vector<std::pair<double, double>>;

Corners corners(const std::vector<Cell>& cells) {
    Corners out;
    for (const Cell& cell : cells)
        out.emplace_back(cell.x, cell.y);
    return out;
}

TEST(QlprintSheetCells, ReadingOrderAcrossLayouts) {
    const double near = 0.4 * mm, apart = 0.6 * mm;
    const struct {
        const char* what;
        std::vector<Grid> grids;
        Corners order;
    } cases[] = {
        // Two blocks side by side: a row runs across both.
        {"two layouts side by side",
         {{2, 2, 10, 10, 60, 30}, {2, 2, 300, 10, 60, 30}},
         {{10, 10}, {70, 10}, {300, 10}, {360, 10}, {10, 40}, {70, 40}, {300, 40}, {360, 40}}},
        // The right layout listed first changes nothing.
        {"the right layout listed first",
         {{1, 2, 300, 10, 0, 30}, {1, 2, 10, 10, 0, 30}},
         {{10, 10}, {300, 10}, {10, 40}, {300, 40}}},
        // Two down the left, one between them at the right.
        {"staggered",
         {{1, 2, 18, 18, 0, 430}, {1, 1, 268, 233, 0, 0}},
         {{18, 18}, {268, 233}, {18, 448}}},
        {"tops within half a millimetre are one row",
         {{1, 1, 200, near, 0, 0}, {1, 1, 10, 0, 0, 0}},
         {{10, 0}, {200, near}}},
        {"tops farther apart are two rows",
         {{1, 1, 200, 0, 0, 0}, {1, 1, 10, apart, 0, 0}},
         {{200, 0}, {10, apart}}},
        {"one layout as it stands",
         {{3, 2, 5, 7, 60, 30}},
         {{5, 7}, {65, 7}, {125, 7}, {5, 37}, {65, 37}, {125, 37}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Stock stock = sheet_of(c.grids);
        EXPECT_EQ(layout_problem(stock), "");
        const std::vector<Cell> cells = sheet_cells(stock);
        EXPECT_EQ(corners(cells), c.order);
        // Each label number, and +sl, counts the same cells.
        Settings settings;
        settings.stock = stock;
        for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
            const Cell cell = cell_of(stock, i);
            EXPECT_EQ(std::pair(cell.x, cell.y), c.order[static_cast<std::size_t>(i)]) << i;
            settings.start = i + 1;
            const LabelSpot spot = label_spot(settings, 0);
            EXPECT_EQ(std::pair(spot.x, spot.y), c.order[static_cast<std::size_t>(i)]) << i;
        }
    }
}

// Cells over the page's edge: a rounding up to a millimetre says nothing,
// under 2 mm a note names the stock, how far and which edge, as long as
// the text inside the margins stays on the paper; 2 mm is refused.
TEST(QlprintSheetCells, ALittleOverTheEdgePrintsWithANote) {
    // Two columns of 300 x 100 point labels, a third of an inch from the
    // left, the top and the bottom (the end margin is 1/16 in, 1.59 mm).
    Stock base = sheet_of({{2, 7, 6, 46, 300, 100}});
    base.label_width = 300;
    base.label_height = 100;
    const struct {
        const char* what;
        double right, down; // the layout moved by
        const char* note;   // part of it; empty for none
        const char* problem;
    } cases[] = {
        {"on the page", 0, 0, "", ""},
        {"a rounding over", 0, 46 + 0.6 * mm, "", ""},
        {"1.3 mm over the bottom", 0, 46 + 1.3 * mm, "1.3 mm over the bottom edge", ""},
        {"1.5 mm over the right", 6 + 1.5 * mm, 0, "1.5 mm over the right edge", ""},
        {"1.9 mm over the left", -6 - 1.9 * mm, 0, "1.9 mm over the left edge", ""},
        {"two edges", 6 + 1.2 * mm, 46 + 1.4 * mm,
         "1.2 mm over the right edge and 1.4 mm over the bottom edge", ""},
        {"past the end margin", 0, 46 + 1.7 * mm, "",
         "the labels stand over the page's edge farther than their margins"},
        {"2 mm over", -6 - 2.01 * mm, 0, "", "the labels do not fit on the page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stock stock = base;
        stock.name = "Maker Part";
        stock.grids[0].left += c.right;
        stock.grids[0].top += c.down;
        EXPECT_EQ(stock_problem(stock), c.problem);
        const std::string note = overhang_note(stock);
        if (*c.note) {
            EXPECT_EQ(note, std::string("Maker Part: its labels stand ") + c.note +
                                " of the page, as its layout has them; the text inside their "
                                "margins stays on the paper");
        } else if (!*c.problem) {
            EXPECT_EQ(note, "");
        }
    }
}

// The calibration page draws outlines alone: a stock refused only for
// want of room for text is drawn, one whose cells cannot be is not.
TEST(QlprintSheetCells, TheCalibrationPageDrawsWhatHasNoRoomForText) {
    const struct {
        const char* what;
        void (*make)(Stock&);
        bool drawn;
    } cases[] = {
        {"printable", [](Stock&) {}, true},
        {"too small for text", [](Stock& s) { s.label_width = s.label_height = 8; }, true},
        {"a CD all margin",
         [](Stock& s) {
             s.shape = Shape::cd;
             s.label_width = s.label_height = 160;
             s.disc_radius = 80;
             s.hole_radius = 20;
             s.margin = 60;
             s.grids = {{1, 1, 10, 10, 0, 0}};
         },
         true},
        {"off the page", [](Stock& s) { s.grids[0].left = 600; }, false},
        {"cells on top of each other",
         [](Stock& s) {
             s.grids = {{1, 1, 10, 10, 0, 0}, {1, 1, 20, 10, 0, 0}};
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stock stock = sheet_of({{2, 2, 10, 10, 60, 30}});
        c.make(stock);
        stock.refused = stock_problem(stock);
        EXPECT_EQ(outlines_drawable(stock), c.drawn) << stock.refused;
        EXPECT_EQ(layout_problem(stock).empty(), c.drawn);
    }
}

} // namespace
