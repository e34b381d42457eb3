/*
 * Drives the 25 by 80 screen model through its output, cursor, colour and key functions and
 * compares the whole result with an expected picture. Text goes into the shared console, and the
 * tests read it back as rows, attributes and cursor position; frames and bells are read from the
 * in-memory backend. Two rules run through most cases: a glyph in column 80 leaves the column at
 * 81, a pending wrap that breaks the line only when more output needs it, and a line break at the
 * bottom scrolls rows 1 to 24 while row 25 stays.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "screen/console.h"
#include "screen/errors.h"
#include "screen/key_codes.h"
#include "screen/keyboard.h"
#include "screen/memory_backend.h"
#include "screen/snapshot.h"

namespace {

struct ConsoleTest : ::testing::Test {
    void SetUp() override {
        use_memory_backend();
        // Set before clearing, because clear_screen fills the cells with the current attribute.
        // The console is shared by all tests, so each one has to start from a known state.
        set_color(7, 0);
        clear_screen();
    }
};

// A screen of blank rows with the given rows replaced.
std::string screen_with(const std::map<int, std::string>& rows) {
    std::string text;
    for (int r = 1; r <= screen_rows; ++r) {
        auto it = rows.find(r);
        std::string line = it == rows.end() ? "" : it->second;
        // Pads by code points: the test rows are ASCII or short UTF-8.
        int width = 0;
        // Bytes of the form 10xxxxxx continue a character and take no column: an arrow is three
        // bytes but one cell. A row wider than the screen would make the padding count negative,
        // so the rows given must fit.
        for (unsigned char ch : line)
            width += (ch & 0xC0) != 0x80;
        text += line + std::string(screen_columns - width, ' ') + '\n';
    }
    return text;
}

TEST_F(ConsoleTest, FitTestMovesALongTextToTheNextRow) {
    // From column 27 there are 80 - 27 + 1 = 54 cells, so 54 characters fit and end at 81. From 28
    // only 53 are left, so the text starts on row 6 and ends at 1 + 54 = 55. From column 1, 100
    // characters fill row 5 and put 20 on row 6, ending at 21.
    struct Case {
        int column;
        int length;
        int row_after, column_after;
    } cases[] = {
        {27, 54, 5, 81},                 // exactly the 54 cells left: no line break
        {28, 54, 6, 55},                 // one too many: starts on row 6
        {1, 100, 6, 21},                 // from column 1 never a line break first
        {80, 1, 5, 81},  {80, 0, 5, 80}, // the empty text fits anywhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        clear_screen();
        move_cursor(5, c.column);
        put_text(std::string(c.length, 'x'));
        EXPECT_EQ(console.state.row, c.row_after);
        EXPECT_EQ(console.state.column, c.column_after);
    }
}

TEST_F(ConsoleTest, EightyCharactersOnRow25DoNotScroll) {
    move_cursor(1, 1);
    put_text("top");
    move_cursor(25, 1);
    put_text(std::string(80, '='));
    EXPECT_EQ(screen_text(), screen_with({{1, "top"}, {25, std::string(80, '=')}}));
    EXPECT_EQ(console.state.row, 25);
    // The model keeps 81 for the pending wrap while cursor_column gives 1. Nothing has scrolled
    // yet, so "top" is still on row 1.
    EXPECT_EQ(console.state.column, 81);
    EXPECT_EQ(cursor_column(), 1);
}

TEST_F(ConsoleTest, PendingWrapBreaksOnlyWhenAnotherGlyphFollows) {
    move_cursor(3, 79);
    put_text("ab");
    EXPECT_EQ(console.state.row, 3);
    EXPECT_EQ(cursor_column(), 1);
    put_text("c"); // the fit test (0 cells left) breaks the line first
    EXPECT_EQ(screen_text(), screen_with({{3, std::string(78, ' ') + "ab"}, {4, "c"}}));
    // One cell is left at column 80, so put_text would have moved both letters to row 8; without
    // the fit test they are split across the rows.
    move_cursor(7, 80);
    put_text_plain("de"); // no fit test: the pending wrap breaks the line
    EXPECT_EQ(row_text(7), std::string(79, ' ') + "d");
    EXPECT_EQ(row_text(8), "e");
    set_color(14, 1);
    move_cursor(9, 80);
    put_text_unfitted("fg"); // the same, in the current colours
    EXPECT_EQ(row_text(9), std::string(79, ' ') + "f");
    EXPECT_EQ(row_text(10), "g");
    EXPECT_EQ(cell_attribute(9, 80), 0x1E);
    EXPECT_EQ(cell_attribute(10, 1), 0x1E);
}

// From row 24 the new text scrolls up with its row; from row 25 it stays, but the line break still
// scrolls the rows above. Either way the cursor ends on row 24, column 1.
TEST_F(ConsoleTest, PutLineOnRows24And25ScrollsTheTextViewOnly) {
    for (int start_row : {24, 25}) {
        SCOPED_TRACE(start_row);
        set_color(7, 0);
        clear_screen();
        for (int r = 1; r <= 25; ++r) {
            move_cursor(r, 1);
            put_text("row " + std::to_string(r));
        }
        set_color(14, 1);
        move_cursor(start_row, 10);
        put_line("new");
        // Old row r + 1 is now on row r. Row 24 is left out of the map, so it is expected blank.
        std::map<int, std::string> rows;
        for (int r = 1; r <= 23; ++r)
            rows[r] = "row " + std::to_string(r + 1);
        // "row 24" ends in column 6 and "new" starts in column 10, hence the three blanks between
        // them.
        rows[23] = start_row == 24 ? "row 24   new" : "row 24";
        rows[25] = start_row == 24 ? "row 25" : "row 25   new";
        EXPECT_EQ(screen_text(), screen_with(rows));
        EXPECT_EQ(console.state.row, 24);
        EXPECT_EQ(console.state.column, 1);
        // The row that scrolled in is blanked in the colours now set, not those the screen was
        // cleared with; all 80 cells must show it.
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(cell_attribute(24, c), 0x1E);
        // Column 1 lies outside "new", so it still has the first colours: row 25 was not
        // repainted.
        EXPECT_EQ(cell_attribute(25, 1), 0x07);
    }
}

TEST_F(ConsoleTest, ControlCodes) {
    // Each text starts on row 5, column 11. In the tab case "a" leaves the cursor on 12, the tab
    // moves it to 17, the next 8k+1 column, and "b" ends at 18. In the left case "c" overwrites
    // "b" in column 12.
    struct Case {
        const char* name;
        // Literals are split after a hex escape when the next letter is a hex digit: "\x07b" would
        // be read as the single code 0x7B. The text with a NUL is given its length, or it would
        // end there.
        std::string text;
        std::map<int, std::string> rows;
        int row, column, bells;
    } cases[] = {
        {"bell",
         "a\x07"
         "b",
         {{5, "          ab"}},
         5,
         13,
         1},
        {"tab from 12", "a\tb", {{5, "          a     b"}}, 5, 18, 0},
        {"line feed", "a\nb", {{5, "          a"}, {6, "b"}}, 6, 2, 0},
        {"carriage return", "a\rb", {{5, "          a"}, {6, "b"}}, 6, 2, 0},
        {"home",
         "a\x0b"
         "b",
         {{1, "b"}, {5, "          a"}},
         1,
         2,
         0},
        {"form feed clears",
         "a\x0c"
         "b",
         {{1, "b"}},
         1,
         2,
         0},
        {"right",
         "a\x1c"
         "b",
         {{5, "          a b"}},
         5,
         14,
         0},
        {"left",
         "ab\x1d"
         "c",
         {{5, "          ac"}},
         5,
         13,
         0},
        {"up",
         "a\x1e"
         "b",
         {{4, "           b"}, {5, "          a"}},
         4,
         13,
         0},
        {"down",
         "a\x1f"
         "b",
         {{5, "          a"}, {6, "           b"}},
         6,
         13,
         0},
        {"arrows are glyphs", "\x18\x19\x1b\x1a", {{5, "          ↑↓←→"}}, 5, 15, 0},
        {"other low codes are glyphs",
         std::string("\x00\x01\x08\x0e", 4),
         {{5, "           ☺◘♫"}},
         5,
         15,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh backend for each case, so that bells counts this text only.
        use_memory_backend();
        set_color(7, 0);
        clear_screen();
        move_cursor(5, 11);
        put_text(c.text);
        EXPECT_EQ(screen_text(), screen_with(c.rows));
        EXPECT_EQ(console.state.row, c.row);
        EXPECT_EQ(console.state.column, c.column);
        EXPECT_EQ(memory_backend.bells, c.bells);
    }
}

// Tabs and cursor codes near the end of a row. put_text's fit test breaks
// the line before any text that starts in the pending wrap, so only output
// without the fit test (the fatal report, the prompt of line input) meets
// the codes there; row 3 column 81 is reached by "ab" from column 79.
TEST_F(ConsoleTest, TabsAndCursorCodesAtTheEndOfARow) {
    const std::string ab = std::string(78, ' ') + "ab";
    struct Case {
        const char* name;
        // A tab goes to the next 8k+1 column: 9 to 17, 73 to 81. In the pending wrap it breaks the
        // line first and then goes from column 1 to 9. Left goes from 81 to 80, so "X" replaces
        // "b"; up and down also land on column 80, in the row above or below.
        int column;       // where the text starts on row 3
        std::string text; // "X" marks where the next glyph lands
        std::map<int, std::string> rows;
        int row_after, column_after;
    } cases[] = {
        {"tab from an 8k+1 column", 9, "\tX", {{3, std::string(16, ' ') + "X"}}, 3, 18},
        {"tab from 73 reaches the pending wrap", 73, "\tX", {{4, "X"}}, 4, 2},
        {"tab from 80 writes one blank", 80, "\tX", {{4, "X"}}, 4, 2},
        {"tab in the pending wrap ends on column 9 of the next row",
         79,
         "ab\tX",
         {{3, ab}, {4, std::string(8, ' ') + "X"}},
         4,
         10},
        {"left in the pending wrap lands on column 80",
         79,
         "ab\x1dX",
         {{3, "                                                                              aX"}},
         3,
         81},
        {"right keeps the pending wrap", 79, "ab\x1cX", {{3, ab}, {4, "X"}}, 4, 2},
        {"up cancels the pending wrap",
         79,
         "ab\x1eX",
         {{2, std::string(79, ' ') + "X"}, {3, ab}},
         2,
         81},
        {"down cancels the pending wrap",
         79,
         "ab\x1fX",
         {{3, ab}, {4, std::string(79, ' ') + "X"}},
         4,
         81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_screen();
        move_cursor(3, c.column);
        put_text_plain(c.text);
        EXPECT_EQ(screen_text(), screen_with(c.rows));
        EXPECT_EQ(console.state.row, c.row_after);
        EXPECT_EQ(console.state.column, c.column_after);
    }
}

TEST_F(ConsoleTest, EightyCharactersOnRow25ThenOneMoreGlyph) {
    for (int r = 1; r <= 25; ++r) {
        move_cursor(r, 1);
        put_text("row " + std::to_string(r));
    }
    move_cursor(25, 1);
    put_text(std::string(80, '='));
    put_text("x"); // no cell left: the line break scrolls the text view
    // Row 25 keeps its 80 signs while "x" lands on the row that scrolled in. "row 1" is lost off
    // the top.
    std::map<int, std::string> rows;
    for (int r = 1; r <= 23; ++r)
        rows[r] = "row " + std::to_string(r + 1);
    rows[24] = "x";
    rows[25] = std::string(80, '=');
    EXPECT_EQ(screen_text(), screen_with(rows));
    EXPECT_EQ(console.state.row, 24);
    EXPECT_EQ(console.state.column, 2);
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentAttributeOnAllRows) {
    // Marks the very last cell, because clearing has to reach row 25, which scrolling leaves
    // alone.
    move_cursor(25, 80);
    put_text("x");
    set_color(14, 1);
    clear_screen();
    EXPECT_EQ(screen_text(), screen_with({}));
    std::string all_blue;
    for (int r = 0; r < 25; ++r)
        all_blue += std::string(80, 'b') + '\n';
    EXPECT_EQ(attribute_layer({{0x1E, 'b'}}), all_blue);
    EXPECT_EQ(console.state.row, 1);
    EXPECT_EQ(console.state.column, 1);
}

TEST_F(ConsoleTest, SetColorAttributes) {
    struct Case {
        // The attribute is the low four bits of fg, plus 16 times the low three bits of bg, plus
        // 128 when fg is 16 or more. So 16,3 gives 0 + 48 + 128 = 176, and 15,8 gives 0x0F because
        // 8 has no low bits set.
        int fg, bg, attribute;
    } cases[] = {{16, 3, 176}, {14, 1, 0x1E}, {0, 3, 48}, {31, 15, 0xFF}, {15, 8, 0x0F}};
    for (const Case& c : cases) {
        set_color(c.fg, c.bg);
        move_cursor(1, 1);
        put_text("x");
        EXPECT_EQ(cell_attribute(1, 1), c.attribute) << c.fg << "," << c.bg;
    }
    move_cursor(2, 1);
    put_text("y");
    set_color(0, 0); // nothing already on the screen changes
    EXPECT_EQ(cell_attribute(2, 1), 0x0F);
}

// A refused call raises 5 and changes nothing, also when some of its
// arguments are in range.
TEST_F(ConsoleTest, RangeErrorsRaiseFiveAndChangeNothing) {
    // Column 81 is refused here although writing can reach it. A stop line without a start line is
    // refused too, whether or not the visible argument is given.
    void (*calls[])() = {
        [] { set_color(32, 0); },
        [] { set_color(0, 16); },
        [] { set_color(-1, 0); },
        [] { set_color(14, 16); },
        [] { move_cursor(0, 1); },
        [] { move_cursor(26, 1); },
        [] { move_cursor(1, 0); },
        [] { move_cursor(1, 81); },
        [] { move_cursor(5, 81); },
        [] { set_cursor_shape(std::nullopt, std::nullopt, 7); },
        [] { set_cursor_shape(0, std::nullopt, 7); },
        [] { set_cursor_shape(2); },
        [] { set_cursor_shape(1, 32); },
        [] { set_cursor_shape(0, 3, 32); },
    };
    // Colours, position and shape are set to values of their own, so that a call which stored part
    // of its arguments before refusing would show in the comparison.
    set_color(3, 1);
    move_cursor(7, 9);
    set_cursor_shape(1, 6, 7);
    const Console before = console;
    for (auto call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error raised";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number, 5);
        }
        EXPECT_EQ(std::memcmp(&before, &console, sizeof console), 0);
    }
    move_cursor(25, 1); // accepted
    EXPECT_EQ(console.state.row, 25);
}

TEST_F(ConsoleTest, CursorShapeOmittedArguments) {
    // With a start line but no stop line, the stop takes the start's value, so both become 7.
    set_cursor_shape(1, 7);
    EXPECT_TRUE(console.state.cursor_visible);
    EXPECT_EQ(console.state.cursor_start, 7);
    EXPECT_EQ(console.state.cursor_stop, 7);
    set_cursor_shape(std::nullopt, 0, 7);
    EXPECT_TRUE(console.state.cursor_visible);
    EXPECT_EQ(console.state.cursor_start, 0);
    EXPECT_EQ(console.state.cursor_stop, 7);
    set_cursor_shape(0);
    EXPECT_FALSE(console.state.cursor_visible);
    EXPECT_EQ(console.state.cursor_start, 0); // the shape stays stored
    // With no arguments nothing changes: the cursor stays hidden and the shape is kept.
    set_cursor_shape();
    EXPECT_FALSE(console.state.cursor_visible);
    EXPECT_EQ(console.state.cursor_stop, 7);
}

TEST_F(ConsoleTest, MoveCursorCancelsThePendingWrap) {
    move_cursor(3, 75);
    put_text("123456");
    EXPECT_EQ(console.state.column, 81);
    // The six digits fill columns 75 to 80. Moving back to 80 leaves one cell, so "z" fits and
    // replaces the 6 instead of going to row 4.
    move_cursor(3, 80);
    put_text("z");
    EXPECT_EQ(row_text(3), std::string(74, ' ') + "12345z");
    EXPECT_EQ(console.state.row, 3);
}

TEST_F(ConsoleTest, PollKeyAndWaitKey) {
    EXPECT_EQ(poll_key(), "");
    feed_keys({extended_key(scan_page_up)});
    // poll_key gives an extended key whole, a NUL and then the scan code; the length is passed
    // because the text starts with a NUL.
    EXPECT_EQ(poll_key(), std::string("\0\x49", 2));

    feed_keys({extended_key(scan_up), extended_key(scan_f1), extended_key(scan_page_down), "a"});
    // wait_key gives one character, so an extended key comes back as its NUL alone. Were the scan
    // codes left in the queue, the next calls would return them instead.
    EXPECT_EQ(wait_key(), '\0');
    EXPECT_EQ(wait_key(), '\0');
    EXPECT_EQ(wait_key(), '\0');
    EXPECT_EQ(wait_key(), 'a'); // the scan codes were dropped
    // With the fed keys used up, waiting ends in an exception rather than blocking the test.
    EXPECT_THROW(wait_key(), ScriptEnded);
}

TEST_F(ConsoleTest, WaitKeyPresentsBeforeWaiting) {
    move_cursor(2, 2);
    put_text("shown");
    // No key was fed, so the wait fails at once; the frame found afterwards must have been
    // presented before it.
    EXPECT_THROW(wait_key(), ScriptEnded);
    ASSERT_EQ(memory_backend.frames.size(), 1u);
    EXPECT_EQ(row_text(2, memory_backend.frames[0].screen), " shown");
}

TEST_F(ConsoleTest, BeepCountsAndChangesNothing) {
    move_cursor(4, 4);
    Console before = console;
    beep();
    EXPECT_EQ(memory_backend.bells, 1);
    // The bell is counted in the backend, so every byte of the console must be as it was.
    EXPECT_EQ(std::memcmp(&before, &console, sizeof console), 0);
}

} // namespace
