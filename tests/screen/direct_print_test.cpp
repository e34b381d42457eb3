/*
 * Runs direct_print over a table of texts and compares the whole screen memory with a copy made
 * just before the call, in which only the listed cells were changed. A stray write anywhere in the
 * buffer therefore fails the case, not just a wrong cell. Cursor, colours, row stride, bells and
 * frames are checked as well, so the call must leave them as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/direct_print.h"
#include "screen/memory_backend.h"

namespace {

struct Stored {
    // Counted as (row - 1) * columns + column - 1: row 10, column 79 at 80 columns is 9 * 80 + 78
    // = 798.
    int cell; // 0-based, in row-major order
    unsigned char code, attribute;
};

struct Case {
    const char* name;
    std::string text;
    // The position may lie off the screen: row 1, column 0 is index -1, so 'a' is dropped and 'b'
    // lands in cell 0. Of the attribute only the low byte is stored, 304 - 256 = 48.
    int row, column, attribute;
    int columns; // the row stride in force
    std::vector<Stored> stored;
};

TEST(DirectPrint, StoresExactlyTheseCellsAndNothingElse) {
    // clang-format off
    const Case cases[] = {
        {"empty text",             "",    5,  5, 0x1F, 80, {}},
        {"first cell",             "A",   1,  1, 0x1F, 80, {{0, 'A', 0x1F}}},
        {"last cell, no scroll",   "Z",  25, 80, 0x1F, 80, {{1999, 'Z', 0x1F}}},
        {"on to row 11",           "abc", 10, 79, 0x4F, 80,
         {{798, 'a', 0x4F}, {799, 'b', 0x4F}, {800, 'c', 0x4F}}},
        {"control bytes as glyphs", "\a\n\r", 3, 1, 0x30, 80,
         {{160, 7, 0x30}, {161, 10, 0x30}, {162, 13, 0x30}}},
        {"bytes 0 and 255", std::string("\0\xFF", 2), 4, 1, 7, 80, {{240, 0, 7}, {241, 255, 7}}},
        {"low byte of attribute",  "x",   1,  1,  304, 80, {{0, 'x', 48}}},
        {"40 columns",             "q",   2,  1, 0x1F, 40, {{40, 'q', 0x1F}}},
        {"clipped at the end",     "abc", 25, 79, 0x1F, 80, {{1998, 'a', 0x1F}, {1999, 'b', 0x1F}}},
        {"clipped at the start",   "abc", 1,  0, 0x1F, 80, {{0, 'b', 0x1F}, {1, 'c', 0x1F}}},
        {"row 0: nothing",         "abc", 0,  1, 0x1F, 80, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_memory_backend();
        console.screen.columns = c.columns;
        // Colours and cursor differ from those passed in every case, so a direct_print that used
        // them would be caught.
        set_color(14, 1);
        move_cursor(7, 9);
        const Console before = console;
        Console expected = console;
        // Two bytes a cell, code first: cell 798 is bytes 1596 and 1597.
        for (const Stored& s : c.stored) {
            expected.screen.bytes[s.cell * 2] = s.code;
            expected.screen.bytes[s.cell * 2 + 1] = s.attribute;
        }

        direct_print(c.text, c.row, c.column, c.attribute);

        EXPECT_EQ(std::memcmp(console.screen.bytes, expected.screen.bytes, screen_bytes), 0);
        EXPECT_EQ(console.state.row, before.state.row);
        EXPECT_EQ(console.state.column, before.state.column);
        EXPECT_EQ(console.state.foreground, before.state.foreground);
        EXPECT_EQ(console.state.background, before.state.background);
        EXPECT_EQ(console.state.attribute, before.state.attribute);
        EXPECT_EQ(console.screen.columns, c.columns);
        EXPECT_EQ(memory_backend.bells, 0);
        EXPECT_TRUE(memory_backend.frames.empty());
    }
}

} // namespace
