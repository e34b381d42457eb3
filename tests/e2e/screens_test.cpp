// The title, the exploding entry area and the closing screen on a real
// terminal.
#include "tests/e2e/e2e.h"

namespace {

// Bright colours as the emulator reports SGR 90-97.
constexpr int ansi_bright_yellow = 11, ansi_bright_white = 15;

// The final block: rows 8 to 15, columns 14 to 66.
constexpr int area_top = 8, area_bottom = 15, area_left = 14, area_right = 66;

// Rows and columns count from 1, and each comparison adds 0 or 1, so the result covers the whole
// 80 x 25 screen, not just the entry area.
int cyan_cells(Session* s) {
    int n = 0;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            n += cell_at(s, row, column).bg == ansi_cyan;
    return n;
}

TEST(Screens, TheEntryAreaExplodesUnderTheTitle) {
    Qlabels q;
    ASSERT_NE(q.s, nullptr);
    // 8 rows of 53 columns, 424 cells.
    const int full = (area_bottom - area_top + 1) * (area_right - area_left + 1);
    // Sampled at every read while the program draws: the block shows before
    // it has its full size.
    int smallest = full;
    // The predicate also does the sampling: it keeps the lowest non-zero count until "Name:" shows
    // on row 10. Zero is skipped because the block has not appeared yet; counting it would let the
    // size check pass without any partial block.
    ASSERT_TRUE(wait_until(q.s, [&](Session* s) {
        const int n = cyan_cells(s);
        if (n > 0 && n < smallest) smallest = n;
        return row_text(s, 10).find("Name:") != std::string::npos;
    }));
    // The label can show before the rest of the screen has arrived, so the exact checks wait for
    // the output to pause.
    ASSERT_TRUE(wait_quiet(q.s, 50));
    EXPECT_LT(smallest, full);

    // Takes in a one-cell border, rows 7 to 16 and columns 13 to 67, so a block one cell too large
    // fails too.
    for (int row = area_top - 1; row <= area_bottom + 1; ++row)
        for (int column = area_left - 1; column <= area_right + 1; ++column) {
            const bool inside = row >= area_top && row <= area_bottom && column >= area_left &&
                                column <= area_right;
            EXPECT_EQ(cell_at(q.s, row, column).bg, inside ? ansi_cyan : ansi_blue)
                << row << "," << column;
        }
    // Equality with the full size rules out cyan beyond that border.
    EXPECT_EQ(cyan_cells(q.s), full);

    EXPECT_EQ(row_text(q.s, 2), std::string(27, ' ') + "Quillotype Address Labels");
    EXPECT_EQ(row_text(q.s, 25), "CURSOR KEYS:<↑> <↓> <←> <→> <INS> <DEL> <HOME> <END> <PGUP> "
                                 "<PGDN> ;<ESC> aborts");
    // The title's 25 characters run from column 28 to 52; the cells on either side must still be
    // blue.
    for (int column : {28, 52}) {
        EXPECT_EQ(cell_at(q.s, 2, column).fg, ansi_bright_white);
        EXPECT_EQ(cell_at(q.s, 2, column).bg, ansi_red);
    }
    EXPECT_EQ(cell_at(q.s, 2, 27).bg, ansi_blue);
    EXPECT_EQ(cell_at(q.s, 2, 53).bg, ansi_blue);
    for (int column : {1, 80}) {
        EXPECT_EQ(cell_at(q.s, 25, column).fg, ansi_bright_white);
        EXPECT_EQ(cell_at(q.s, 25, column).bg, ansi_red);
    }
    // The key help fills all 80 columns of the last row; a wrap there would push the title up to
    // row 1.
    EXPECT_EQ(row_text(q.s, 1), ""); // nothing scrolled
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
}

TEST(Screens, TheClosingScreenStaysAfterTheEnd) {
    Qlabels q;
    ASSERT_TRUE(q.ready());
    send_text(q.s, "Jane Doe");
    // Makes sure the name was on screen before Esc, so the row comparison below shows that it was
    // cleared.
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "Jane Doe"));
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_TRUE(q.modes_restored()) << describe_modes(current_modes(q.s));
    EXPECT_EQ(alt_screen_switches(q.s), 0);

    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(row_text(q.s, row), closing_screen_row(row)) << "row " << row;
    // Only the banner blinks, black on cyan; every other cell is on blue,
    // the texts yellow.
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
            const Cell c = cell_at(q.s, row, column);
            const bool banner = row == 1 && column >= 26 && column <= 53;
            EXPECT_EQ(c.blink, banner);
            EXPECT_EQ(c.bg, banner ? ansi_cyan : ansi_blue);
            // A blank outside the banner shows no foreground, so its colour is left unchecked.
            if (banner || c.text != " ") {
                EXPECT_EQ(c.fg, banner ? ansi_black : ansi_bright_yellow);
            }
            // One wrong cell is enough; otherwise a shifted screen could report up to 2000 cells.
            if (::testing::Test::HasFailure()) return;
        }
    EXPECT_EQ(cursor_row(q.s), 10);
    EXPECT_EQ(cursor_column(q.s), 1);
    EXPECT_TRUE(cursor_visible(q.s));
}

} // namespace
