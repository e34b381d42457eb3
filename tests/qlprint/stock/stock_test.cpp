// The stock catalogue as data: every sheet's labels on its page, none
// overlapping, the published counts and margins; and the table qlprint
// lists it in.
#include <gtest/gtest.h>

#include <cmath>

#include "qlprint/layout/layout.h"
#include "qlprint/length.h"
#include "qlprint/stock/stock.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

// Cells and pages are measured in points, 72 to the inch, so figures given in millimetres are
// multiplied by this before they are compared: 25.4 * mm is 72.
constexpr double mm = points_per_mm;

// Cells that only touch (to rounding) do not overlap.
bool overlap(const Cell& a, const Cell& b) {
    // A billionth of a point, enough to absorb the rounding in sums of margins and pitches. On
    // 5160 cell 3 starts at y 108, exactly where cell 0 ends (36 + 72), and must not count as
    // overlapping it.
    constexpr double e = 1e-9;
    // Two rectangles share area only if their spans cross on both axes, so all four comparisons
    // must hold; cells side by side in a row cross in y but not in x.
    return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height &&
           b.y + e < a.y + a.height;
}

// Checks the geometry cell by cell as well as through stock_problem, so a sheet that function
// wrongly passes still fails here.
TEST(QlprintStock, EveryCellIsOnItsPageAndNoneOverlap) {
    for (const Stock& stock : stock_catalogue()) {
        EXPECT_EQ(stock_problem(stock), "") << stock.name;
        const int count = labels_per_sheet(stock);
        for (int i = 0; i < count; ++i) {
            const Cell cell = cell_of(stock, i);
            EXPECT_GE(cell.x, 0) << stock.name << " cell " << i + 1;
            EXPECT_GE(cell.y, 0) << stock.name << " cell " << i + 1;
            EXPECT_LE(cell.x + cell.width, stock.page_width + 1e-9) << stock.name << i + 1;
            EXPECT_LE(cell.y + cell.height, stock.page_height + 1e-9) << stock.name << i + 1;
            // Comparing with the earlier cells only takes each pair once and never a cell with
            // itself.
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(overlap(cell, cell_of(stock, j)))
                    << stock.name << " cells " << j + 1 << " and " << i + 1;
        }
    }
}

// The published layouts: counts, sizes, and margins that add up to the
// page, the same on both sides.
TEST(QlprintStock, MatchesThePublishedSheets) {
    // Lengths are in points. The side value serves for both the left and right margins, and top
    // for both top and bottom.
    const struct {
        const char* name;
        int count;
        double page_width, page_height, label_width, label_height, side, top;
    } sheets[] = {
        {"roll-4x1", 1, 288, 72, 288, 72, 0, 0},
        {"5160", 30, 612, 792, 189, 72, 13.5, 36},
        {"5161", 20, 612, 792, 288, 72, 11.25, 36},
        {"5163", 10, 612, 792, 288, 144, 11.25, 36},
        {"L7160", 21, 210 * mm, 297 * mm, 63.5 * mm, 38.1 * mm, 7.21 * mm, 15.15 * mm},
        {"L7163", 14, 210 * mm, 297 * mm, 99.1 * mm, 38.1 * mm, 4.65 * mm, 15.15 * mm},
        {"L7159", 24, 210 * mm, 297 * mm, 63.5 * mm, 33.9 * mm, 7.21 * mm, 12.9 * mm},
        // The label printers' rolls, a label a page as it reads.
        {"Dymo 30252", 1, 252, 81, 252, 81, 0, 0},
        {"Dymo 30320", 1, 252, 81, 252, 81, 0, 0},
        {"Dymo 30321", 1, 252, 100.8, 252, 100.8, 0, 0},
        {"Dymo 30256", 1, 288, 166.5, 288, 166.5, 0, 0},
        {"Dymo 99010", 1, 89 * mm, 28 * mm, 89 * mm, 28 * mm, 0, 0},
        {"Dymo 99012", 1, 89 * mm, 36 * mm, 89 * mm, 36 * mm, 0, 0},
        {"Brother DK-11201", 1, 90 * mm, 29 * mm, 90 * mm, 29 * mm, 0, 0},
        {"Brother DK-11208", 1, 90 * mm, 38 * mm, 90 * mm, 38 * mm, 0, 0},
        {"Brother DK-11209", 1, 62 * mm, 29 * mm, 62 * mm, 29 * mm, 0, 0},
    };
    EXPECT_EQ(default_stock().name, "roll-4x1");
    // And one continuous roll, as long as each label.
    ASSERT_EQ(stock_catalogue().size(), std::size(sheets) + 1);
    // The continuous roll is kept out of the table because it has no fixed length to compare; only
    // its width is checked.
    const Stock* tape = find_stock("Brother DK-22205");
    ASSERT_TRUE(tape);
    EXPECT_TRUE(is_continuous(*tape));
    EXPECT_NEAR(tape->page_width, 62 * mm, 1e-6);
    for (const auto& sheet : sheets) {
        const Stock* stock = find_stock(sheet.name);
        // A missing name must stop the test here, since the lines below go through the pointer.
        ASSERT_TRUE(stock) << sheet.name;
        EXPECT_EQ(labels_per_sheet(*stock), sheet.count) << sheet.name;
        EXPECT_NEAR(stock->page_width, sheet.page_width, 1e-6) << sheet.name;
        EXPECT_NEAR(stock->page_height, sheet.page_height, 1e-6) << sheet.name;
        EXPECT_NEAR(stock->label_width, sheet.label_width, 1e-6) << sheet.name;
        EXPECT_NEAR(stock->label_height, sheet.label_height, 1e-6) << sheet.name;
        EXPECT_NEAR(stock->grids[0].left, sheet.side, 1e-6) << sheet.name;
        EXPECT_NEAR(stock->grids[0].top, sheet.top, 1e-6) << sheet.name;
        // Cells count from 0, so count - 1 is the bottom right one, and what remains beyond it
        // must equal the opposite margin. For 5160 it ends at 13.5 + 2 * 198 + 189 = 598.5,
        // leaving 13.5 of 612.
        const Cell last = cell_of(*stock, sheet.count - 1);
        EXPECT_NEAR(stock->page_width - (last.x + last.width), sheet.side, 1e-6) << sheet.name;
        EXPECT_NEAR(stock->page_height - (last.y + last.height), sheet.top, 1e-6) << sheet.name;
    }
    EXPECT_FALSE(find_stock("5162"));
    EXPECT_FALSE(find_stock("l7160")); // names are exact
}

// With three columns, index 1 is one pitch to the right and index 3 begins the second row. The
// step across is the pitch of 198, not the label width of 189, as there is a gap of 9 between
// columns.
TEST(QlprintStock, CellsGoInReadingOrder) {
    const Stock& stock = *find_stock("5160");
    const Cell second = cell_of(stock, 1), fourth = cell_of(stock, 3);
    EXPECT_DOUBLE_EQ(second.x, 13.5 + 198);
    EXPECT_DOUBLE_EQ(second.y, 36);
    EXPECT_DOUBLE_EQ(fourth.x, 13.5);
    EXPECT_DOUBLE_EQ(fourth.y, 36 + 72);
}

TEST(QlprintStock, RefusesStockThatCannotBe) {
    // The first test requires stock_problem to accept this sheet as it stands, so a complaint
    // below comes from the one field spoiled. For example, 20 more on the left puts the right edge
    // at 618.5 on a page of 612, and an eleventh row ends at 828 on one of 792.
    Stock good = *find_stock("5160");
    const struct {
        const char* what;
        void (*spoil)(Stock&);
    } cases[] = {
        {"no label width", [](Stock& s) { s.label_width = 0; }},
        {"no page", [](Stock& s) { s.page_height = 0; }},
        {"no columns", [](Stock& s) { s.grids[0].columns = 0; }},
        {"pitch under the label", [](Stock& s) { s.grids[0].pitch_x = s.label_width - 20; }},
        {"off the right", [](Stock& s) { s.grids[0].left += 20; }},
        {"off the bottom", [](Stock& s) { s.grids[0].rows = 11; }},
        {"off the top", [](Stock& s) { s.grids[0].top = -10; }},
        // No room inside qlprint's margins: a spine label, a thin strip.
        {"1/8 inch wide", [](Stock& s) { s.label_width = 9; }},
        {"1/8 inch high", [](Stock& s) { s.label_height = 9; }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, grids included, so that one spoiled field does not carry
        // over into the next.
        Stock stock = good;
        c.spoil(stock);
        EXPECT_NE(stock_problem(stock), "") << c.what;
    }
}

// The table's columns line up under the heading; words pick the rows; with
// no template database the table says so.
TEST(QlprintStock, ListsTheCatalogue) {
    ScratchDir dir;
    // The shell's exec makes the exit status qlprint's own, and the redirection sends the table to
    // a file, not a terminal.
    const RunResult run = run_program(
        {"/bin/sh", "-c", std::string("exec '") + QLPRINT_BIN + "' --list-stock > table.txt"},
        dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = lines_of(read_file(dir.file("table.txt")));
    // Besides the heading and a row for each stock there must be closing lines; this also guards
    // the indexing below.
    ASSERT_GT(lines.size(), stock_catalogue().size() + 2);
    const std::string& heading = lines[0];
    EXPECT_EQ(heading.rfind("BRAND    PART      PAGE          LABEL", 0), 0u) << heading;
    for (std::size_t i = 1; i <= stock_catalogue().size(); ++i)
        for (const char* column : {"PART", "PAGE", "LABEL", "LAYOUT", "DESCRIPTION", "FROM"}) {
            // Where the heading word starts, the row must have text, with two blanks just before
            // it. BRAND is not in the list because it starts at 0 and has nothing before it.
            const std::size_t at = heading.find(column);
            EXPECT_NE(lines[i][at], ' ') << column << ": " << lines[i];
            EXPECT_EQ(lines[i].substr(at - 2, 2), "  ") << column << ": " << lines[i];
        }
    // Rows follow the catalogue's order after the heading at index 0, so the second stock is
    // lines[2]; reordering the catalogue breaks these three checks.
    EXPECT_NE(lines[2].find("Avery    5160      Letter        2.625 x 1 in"), std::string::npos)
        << lines[2];
    EXPECT_NE(lines[5].find("Avery    L7160     A4            63.5 x 38.1 mm"), std::string::npos)
        << lines[5];
    EXPECT_NE(lines[8].find("Dymo     30252     3.5 x 1.125   3.5 x 1.125 in"), std::string::npos)
        << lines[8];
    EXPECT_NE(read_file(dir.file("table.txt")).find("No label template database was found"),
              std::string::npos);
    EXPECT_TRUE(directory_entries(dir.path) == std::vector<std::string>{"table.txt"});

    // Both words must match, whatever their case: 5160 has the right brand but is on Letter, so it
    // must not appear.
    const RunResult picked =
        run_program({"/bin/sh", "-c",
                     std::string("exec '") + QLPRINT_BIN + "' --list-stock AVERY a4 > picked.txt"},
                    dir.path);
    EXPECT_EQ(picked.status, 0) << picked.err;
    // Columns are only as wide as the rows listed need. With a five-letter brand alone, the part
    // starts at 7 (5 + 2 blanks), not at 9 as in the full table, so a row of a longer brand
    // slipping in would upset this cut as well.
    std::vector<std::string> parts;
    for (const std::string& line : lines_of(read_file(dir.file("picked.txt"))))
        if (line.rfind("Avery ", 0) == 0) parts.push_back(line.substr(7, line.find(' ', 7) - 7));
    EXPECT_EQ(parts, (std::vector<std::string>{"L7160", "L7163", "L7159"}));
}

} // namespace

namespace {

// A label narrower than an inch keeps the template's own margin at its
// sides (a sixteenth of an inch at least): a quarter inch would leave it
// less than half its width, or nothing.
TEST(QlprintStock, NarrowLabelsTakeNarrowerMargins) {
    Stock stock = *find_stock("5160");
    EXPECT_DOUBLE_EQ(stock_side_margin(stock), 18);
    // Half an inch wide: quarter inch margins of 18 each would use up all 36.
    stock.label_width = 36;
    EXPECT_DOUBLE_EQ(stock_side_margin(stock), 4.5);
    // A template margin above the least of 4.5 is used as it is.
    stock.margin = 6;
    EXPECT_DOUBLE_EQ(stock_side_margin(stock), 6);
    EXPECT_EQ(stock_problem(stock), "");
    Reports reports;
    // The layout must take the same margin as stock_side_margin, 6 from each side of 36, leaving
    // 24.
    EXPECT_DOUBLE_EQ(printable_width(label_box(Options{}, stock, reports)), 36 - 12);
}

} // namespace
