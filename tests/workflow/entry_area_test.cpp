/*
 * Draws the entry area once on the in-memory backend, then checks the finished screen and the
 * frames and delays recorded on the way there. Colours are compared as one letter per cell, and
 * the growth of the area is followed by counting its cells in each frame.
 */
#include "workflow/entry_area.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/console.h"
#include "screen/memory_backend.h"
#include "screen/snapshot.h"

namespace {

// The second byte of a cell is its attribute; each comparison adds 0 or 1.
int cyan_cells(const ScreenMemory& screen) {
    int n = 0;
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column)
            n += screen_cell(screen, row, column)[1] == 0x30;
    return n;
}

TEST(EntryArea, TitleExplodingAreaAndLabels) {
    use_memory_backend();
    draw_entry_area();
    EXPECT_EQ(row_text(2), std::string(27, ' ') + "Quillotype Address Labels");
    EXPECT_EQ(row_text(10), std::string(15, ' ') + "Name:");
    EXPECT_EQ(row_text(11), std::string(15, ' ') + "Address:");
    EXPECT_EQ(row_text(12), std::string(15, ' ') + "City, State  ZIP");
    EXPECT_EQ(cell_char(25, 80), 's');
    // Rows 8 to 15, columns 14 to 66 black on cyan, on the blue screen.
    std::string expected;
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const bool area = row >= 8 && row <= 15 && column >= 14 && column <= 66;
            // The title has 25 characters from column 28, so its red run ends at column 52.
            const bool red = row == 25 || (row == 2 && column >= 28 && column <= 52);
            expected += area ? 'c' : red ? 'r' : 'b';
        }
        expected += '\n';
    }
    EXPECT_EQ(attribute_layer({{0x1E, 'b'}, {0x30, 'c'}, {0x4F, 'r'}}), expected);
    EXPECT_EQ(console.state.attribute, 0x30);

    // The explode: every step presented and paced, each larger than the last.
    ASSERT_EQ(memory_backend.frames.size(), 9u);
    EXPECT_EQ(memory_backend.delays.size(), 9u);
    int last = 0;
    for (const Console& frame : memory_backend.frames) {
        EXPECT_GT(cyan_cells(frame.screen), last);
        last = cyan_cells(frame.screen);
    }
    // Rows 8 to 15 by columns 14 to 66 make 424 cells, so the last frame already shows the full
    // area.
    EXPECT_EQ(last, 8 * 53);
}

} // namespace
