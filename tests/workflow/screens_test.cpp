/*
 * Draws the title screen, centred lines and the closing screen on the in-memory backend and
 * compares the whole screen each time, so that stray output shows up too. blue_screen gives the
 * cases a common start, expect_rows checks the text of all rows, and layer builds the colour map
 * that attribute_layer is compared with. The closing screen ends by throwing ProgramExit, so its
 * checks come after the catch.
 */
#include "workflow/screens.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "screen/console.h"
#include "screen/errors.h"
#include "screen/memory_backend.h"
#include "screen/snapshot.h"

namespace {

// Every row's text, trailing blanks removed; rows not named are blank.
void expect_rows(const std::map<int, std::string>& rows) {
    for (int row = 1; row <= screen_rows; ++row) {
        auto it = rows.find(row);
        EXPECT_EQ(row_text(row), it == rows.end() ? "" : it->second) << "row " << row;
    }
}

// An attribute layer of `ground`, with `mark` on the given runs of cells.
struct Run {
    // Both ends belong to the run, and rows and columns count from 1.
    int row, first, last;
};
std::string layer(char ground, char mark, std::initializer_list<Run> runs) {
    std::string text;
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            char ch = ground;
            // Runs may overlap, since a cell in more than one of them still gets the same mark.
            for (const Run& r : runs)
                if (row == r.row && column >= r.first && column <= r.last) ch = mark;
            text += ch;
        }
        text += '\n';
    }
    return text;
}

void blue_screen() {
    use_memory_backend();
    // The colours are set before clearing because the cleared cells take them: foreground 14 on
    // background 1 gives the attribute 0x1E.
    set_color(14, 1);
    clear_screen();
}

const std::string key_help = "CURSOR KEYS:<↑> <↓> <←> <→> <INS> <DEL> <HOME> <END> <PGUP> <PGDN> "
                             ";<ESC> aborts";

TEST(TitleScreen, TitleAndKeyHelpWithoutScrolling) {
    blue_screen();
    show_title_screen();
    // The title still being on row 2 shows that filling the last cell of row 25 did not scroll the
    // screen.
    expect_rows({{2, std::string(27, ' ') + "Quillotype Address Labels"}, {25, key_help}});
    EXPECT_EQ(cell_char(25, 80), 's');
    // Only the cells written are red: the title's and all of row 25.
    EXPECT_EQ(attribute_layer({{0x1E, 'b'}, {0x4F, 'r'}}),
              layer('b', 'r', {{2, 28, 52}, {25, 1, 80}}));
    EXPECT_EQ(console.state.row, 25);
    EXPECT_EQ(console.state.column, 81); // the pending wrap
    EXPECT_EQ(console.state.foreground, 15);
    EXPECT_EQ(console.state.background, 4);
}

TEST(PrintCentered, ColumnFromTheLengthInTheCallersColours) {
    const struct Case {
        float row;
        int length;
        int cursor_row, first_column;
    } cases[] = {
        {1, 28, 1, 26},                     // 25 free columns before, 27 after
        {1, 25, 1, 27},                     // 26 before, 29 after
        {1, 27, 1, 26},                     // 26.5 goes down
        {1, 0, 1, 40},                      // only the cursor moves
        {1, 78, 1, 1},    {2.5f, 4, 2, 38}, // the row's half goes to the even neighbour
        {3.5f, 4, 4, 38}, {25.4f, 10, 25, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " characters on row " + std::to_string(c.row));
        blue_screen();
        // This gives 0x30, unlike the 0x1E of the cleared screen, so the attribute checks below
        // show that the caller's colours were used.
        set_color(0, 3);
        // Row and text are named variables so that the checks after the call can show they were
        // left unchanged.
        float row = c.row;
        std::string text(c.length, 'x');
        print_centered(row, text);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(text, std::string(c.length, 'x'));
        EXPECT_EQ(row_text(c.cursor_row),
                  c.length == 0 ? "" : std::string(c.first_column - 1, ' ') + text);
        for (int column = c.first_column; column < c.first_column + c.length; ++column)
            EXPECT_EQ(cell_attribute(c.cursor_row, column), 0x30) << column;
        EXPECT_EQ(console.state.row, c.cursor_row);
        // The cursor stops just after the text: 78 characters from column 1 leave it at 79. An
        // empty text leaves it at the computed column, 40.
        EXPECT_EQ(console.state.column, c.first_column + c.length);
        EXPECT_EQ(console.state.attribute, 0x30);
    }
}

// With 79 characters the column is 0.5, which drops to 0 and is off the screen; longer texts give
// 0 or less. Row 0.4 rounds to 0 and row 25.6 to 26, both outside 1 to 25.
TEST(PrintCentered, OffTheScreenIsError5AndWritesNothing) {
    const struct Case {
        float row;
        int length;
    } cases[] = {{1, 79}, {1, 80}, {1, 200}, {0.4f, 10}, {25.6f, 10}, {-3, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " characters on row " + std::to_string(c.row));
        blue_screen();
        float row = c.row;
        std::string text(c.length, 'x');
        try {
            print_centered(row, text);
            ADD_FAILURE() << "returned";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number, error_illegal_call);
        }
        expect_rows({});
        // The cursor is still where clearing left it, so the call was refused before any move.
        EXPECT_EQ(console.state.row, 1);
        EXPECT_EQ(console.state.column, 1);
    }
}

TEST(ClosingScreen, BannerNoteAndContactsThenTheEndWithoutAWait) {
    blue_screen();
    // The title screen, other colours and a name are put there first, so the checks below show
    // that the closing screen clears what it finds and sets its own colours.
    show_title_screen();
    set_color(0, 3);
    move_cursor(10, 35);
    put_text("Jane Doe");
    try {
        show_closing_screen();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 0);
    } catch (const ScriptEnded&) {
        ADD_FAILURE() << "waited for a key";
    }
    expect_rows({
        {1, std::string(25, ' ') + " ■ Marrowgate Label Works ■"},
        {3, "    Thank you for using Quillotype Address Labels utility. I hope you"},
        {4, "    continue to use it."},
        {6, std::string(29, ' ') + "Ambrose K. Tindlebury"},
        {7, std::string(29, ' ') + "Marrowgate Label Works"},
        {8, std::string(29, ' ') + "P.O. Box 0000"},
        {9, std::string(29, ' ') + "Fernhollow Springs, ZZ 00000"},
    });
    EXPECT_EQ(cell_char(1, 53), ' '); // the banner's closing blank
    // Only the banner blinks, black on cyan; everything else yellow on blue.
    EXPECT_EQ(attribute_layer({{0x1E, 'y'}, {0xB0, 'B'}}), layer('y', 'B', {{1, 26, 53}}));
    EXPECT_EQ(console.state.row, 10);
    EXPECT_EQ(console.state.column, 1);
    // The closing screen is the last frame, and nothing paused before the end.
    ASSERT_FALSE(memory_backend.frames.empty());
    // The last presented frame matches the final screen, so nothing was drawn after it that the
    // user would not have seen.
    EXPECT_EQ(screen_text(memory_backend.frames.back().screen), screen_text());
    EXPECT_EQ(memory_backend.frames.back().state.row, 10);
    EXPECT_EQ(memory_backend.frames.back().state.column, 1);
    EXPECT_TRUE(memory_backend.delays.empty());
}

} // namespace
