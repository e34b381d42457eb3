#include "screen/line_input.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/memory_backend.h"
#include "screen/snapshot.h"

namespace {

// Kept as std::string because an extended key begins with a NUL byte, at which a C string would
// end. It also lets the tables join keys and text with +.
const std::string up = extended_key(scan_up), page_down = extended_key(scan_page_down),
                  f1 = extended_key(scan_f1), left = extended_key(scan_left),
                  right = extended_key(scan_right), home = extended_key(scan_home),
                  end = extended_key(scan_end), insert = extended_key(scan_insert),
                  del = extended_key(scan_delete), ctrl_left = extended_key(scan_ctrl_left),
                  ctrl_right = extended_key(scan_ctrl_right),
                  ctrl_end = extended_key(scan_ctrl_end);
const std::string enter = "\r", backspace = "\b", tab = "\t", esc = "\x1b", ctrl_c = "\x03";

std::string repeat(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i)
        keys += key;
    return keys;
}

// A key script: NUL plus the next byte is an extended key, any other byte a
// one-character key. Each key is preceded by a moment without one, so a
// frame is recorded at every wait.
void feed_script(const std::string& script) {
    for (std::size_t i = 0; i < script.size(); ++i) {
        memory_backend.keys.push_back("");
        memory_backend.keys.push_back(script.substr(i, script[i] == '\0' ? 2 : 1));
        // The extended key took two bytes; without this step its second byte would be queued again
        // as a key of its own.
        if (script[i] == '\0') ++i;
    }
}

// The whole screen: the given rows, every other row blank.
std::string screen_of(const std::map<int, std::string>& rows) {
    std::string text;
    for (int r = 1; r <= screen_rows; ++r) {
        auto it = rows.find(r);
        std::string row = it == rows.end() ? "" : it->second;
        // Pads a short row with blanks to the full width, so trailing blanks that were typed look
        // the same as cells never written.
        row.resize(screen_columns, ' ');
        text += row + '\n';
    }
    return text;
}

struct ReadLineTest : ::testing::Test {
    // Tests that loop over cases call this again for each one, as the framework runs it once per
    // test; the bell and frame counts rely on that fresh start.
    void SetUp() override {
        use_memory_backend();
        // The screen is cleared in 0x1E and the colours change to 0x4F only afterwards, so cells
        // written by read_line can be told from untouched ones.
        set_color(14, 1);
        clear_screen();
        set_cursor_shape(0, 2, 5);
        set_color(15, 4); // the prompt and the line are in these colours
    }
    // Needs at least one recorded frame. When the script ends in Enter, this is the state before
    // Enter moved the cursor.
    const ConsoleState& last_frame() { return memory_backend.frames.back().state; }
};

TEST_F(ReadLineTest, EditingKeys) {
    struct Case {
        const char* name;
        std::string script; // Enter follows
        std::string text;
        // The prompt fills columns 1 and 2, so position n in the line, counted from 0, is column n
        // + 3. In the Ctrl+Left case the words start at 0, 4 and 9: two jumps from the end reach
        // 4, X replaces the 't', and the cursor at 5 is in column 8.
        int cursor_column; // where the cursor stood when Enter came, on row 3
        // One for each key that is refused: the case of keys without a role has six of them
        // between 'a' and 'b'. Editing keys with nothing to act on stay silent, as Backspace and
        // Delete on an empty line do.
        int bells;
    } cases[] = {
        {"typing", "hello", "hello", 8, 0},
        {"overtype", "abcdef" + home + "XY", "XYcdef", 5, 0},
        {"insert", "abcdef" + home + insert + "XY", "XYabcdef", 5, 0},
        {"Right ends insert", "abc" + home + insert + "X" + right + "Y", "XaYc", 6, 0},
        {"Backspace inside", "abcd" + left + left + backspace, "acd", 4, 0},
        {"Backspace at the start", "abcd" + home + backspace, "bcd", 3, 0},
        {"Backspace on nothing", backspace + left + del + right, "", 3, 0},
        {"Delete", "abcd" + home + right + del, "acd", 4, 0},
        {"Delete at the end", "abcd" + del, "abcd", 7, 0},
        {"End", "abcd" + home + end + "e", "abcde", 8, 0},
        {"Left, Right", "abcd" + left + left + left + right + "X", "abXd", 6, 0},
        {"Ctrl+Left", "one two  three" + ctrl_left + ctrl_left + "X", "one Xwo  three", 8, 0},
        {"Ctrl+Left at a word's middle", "one two" + left + left + ctrl_left, "one two", 7, 0},
        {"Ctrl+Right", "one two  three" + home + ctrl_right + ctrl_right + "X", "one two  Xhree",
         13, 0},
        {"Ctrl+Right past the last word", "one two" + home + ctrl_right + ctrl_right, "one two", 10,
         0},
        {"Ctrl+End", "abcdef" + home + right + right + ctrl_end, "ab", 5, 0},
        {"Ctrl+End ends insert", "abcdef" + left + left + insert + ctrl_end + "XY", "abcdXY", 9, 0},
        {"Tab from the start", tab + "x", "        x", 12, 0},
        // Stops count from the line's start, not the screen's columns.
        {"Tab from within", "abc" + tab + "x", "abc     x", 12, 0},
        {"Tab on a stop", repeat("a", 8) + tab + "x", repeat("a", 8) + repeat(" ", 8) + "x", 20, 0},
        {"Tab inserts", "abcdef" + home + right + insert + tab, "a       bcdef", 11, 0},
        {"Tab overwrites", "abcdefghij" + home + right + tab, "a       ij", 11, 0},
        {"Esc", "abc" + esc + "d", "d", 4, 0},
        {"Esc ends insert", "abc" + insert + esc + "de" + home + "X", "Xe", 4, 0},
        {"keys without a role", "a" + up + page_down + f1 + "\x01" + "\x7f" + "\x1f" + "b", "ab", 5,
         6},
        {"blanks, commas, quotes kept", " 1, \"x\" ", " 1, \"x\" ", 11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        move_cursor(3, 1);
        feed_script(c.script + enter);
        EXPECT_EQ(read_line("> ", false), c.text);
        EXPECT_EQ(screen_text(), screen_of({{3, "> " + c.text}}));
        EXPECT_EQ(last_frame().row, 3);
        EXPECT_EQ(last_frame().column, c.cursor_column);
        EXPECT_EQ(memory_backend.bells, c.bells);
        // Behind the text afterwards.
        EXPECT_EQ(console.state.row, 3);
        // Enter may come anywhere in the line: in the overtype case the cursor stood in column 5
        // and ends in column 9, behind all six characters.
        EXPECT_EQ(console.state.column, 3 + static_cast<int>(c.text.size()));
    }
}

TEST_F(ReadLineTest, RemovedCharactersLeaveBlanksInTheCurrentColours) {
    set_color(14, 1);
    move_cursor(3, 1);
    put_text("xxxxxxxxxxxx"); // what the line covers is overwritten
    set_color(15, 4);
    move_cursor(3, 1);
    // The line shrinks from "abcdef" to "cde", so three cells behind it must be blanked. Prompt
    // and longest line covered 2 + 6 = 8 cells; the last four x's lie beyond and stay.
    feed_script("abcdef" + home + del + del + end + backspace + enter);
    EXPECT_EQ(read_line("> ", false), "cde");
    EXPECT_EQ(row_text(3), "> cde   xxxx");
    std::string expected = screen_of({});
    for (char& ch : expected)
        if (ch == ' ') ch = 'b';
    // A row is 80 characters and a newline, so row 3 starts at 2 * 81. The eight cells include the
    // blanked ones.
    expected.replace(2 * 81, 8, "rrrrrrrr");
    EXPECT_EQ(attribute_layer({{0x1E, 'b'}, {0x4F, 'r'}}), expected);
}

TEST_F(ReadLineTest, TheLineHoldsAtMost255Characters) {
    feed_script(repeat("a", 256) + home + "b" + insert + "c" + tab + enter);
    EXPECT_EQ(read_line("> ", false), 'b' + repeat("a", 254));
    EXPECT_EQ(memory_backend.bells, 3); // the 256th key, the insert, the tab
    // 2 + 255 cells from row 1: three full rows and 17 cells of the fourth.
    EXPECT_EQ(screen_text(), screen_of({{1, "> b" + repeat("a", 77)},
                                        {2, repeat("a", 80)},
                                        {3, repeat("a", 80)},
                                        {4, repeat("a", 17)}}));
    EXPECT_EQ(console.state.row, 4);
    EXPECT_EQ(console.state.column, 18);
}

TEST_F(ReadLineTest, ALineWrapsToTheNextRowAndLeftAndRightCrossIt) {
    move_cursor(10, 1);
    // The prompt's 14 cells and 66 x's fill row 10. Five steps left from position 70 reach the
    // last x in column 80; Z replaces it and the cursor crosses to 'a' on row 11. Right skips the
    // 'a' and Y replaces the 'b'.
    feed_script(repeat("x", 66) + "abcd" + repeat(left, 5) + "Z" + right + "Y" + enter);
    EXPECT_EQ(read_line("Which font -> ", false), repeat("x", 65) + "ZaYcd");
    EXPECT_EQ(screen_text(),
              screen_of({{10, "Which font -> " + repeat("x", 65) + "Z"}, {11, "aYcd"}}));
    EXPECT_EQ(last_frame().row, 11);
    EXPECT_EQ(last_frame().column, 3);
}

TEST_F(ReadLineTest, ALinePastRow24ScrollsTheTextView) {
    put_text("top");
    move_cursor(25, 1);
    put_text("row 25");
    move_cursor(24, 1);
    feed_script(repeat("a", 80) + home + "X" + enter);
    EXPECT_EQ(read_line("> ", true), 'X' + repeat("a", 79));
    // The line began on row 24 and moved up with the scroll; Enter's line
    // break scrolled once more.
    EXPECT_EQ(screen_text(),
              screen_of({{22, "> X" + repeat("a", 77)}, {23, "aa"}, {25, "row 25"}}));
    EXPECT_EQ(last_frame().row, 23);
    EXPECT_EQ(last_frame().column, 4);
    EXPECT_EQ(console.state.row, 24);
    EXPECT_EQ(console.state.column, 1);
}

// A line that ends in column 80 leaves the cursor in the pending wrap, as
// text output does: a line break then starts the very next row.
TEST_F(ReadLineTest, ALineEndingInColumn80) {
    move_cursor(24, 1);
    feed_script(repeat("a", 78) + enter);
    EXPECT_EQ(read_line("> ", false), repeat("a", 78));
    // The next character's cell was below row 24, so the view scrolled.
    EXPECT_EQ(last_frame().row, 24);
    EXPECT_EQ(last_frame().column, 1);
    EXPECT_EQ(console.state.row, 23);
    EXPECT_EQ(console.state.column, 81);
    // If the pending wrap and the line break each moved down a row, the text would end up on row
    // 22.
    put_line("");
    EXPECT_EQ(console.state.row, 24);
    EXPECT_EQ(screen_text(), screen_of({{23, "> " + repeat("a", 78)}}));
}

// A prompt that ends on row 25: the line goes on there, then continues in
// the text view as a line break from row 25 takes it.
TEST_F(ReadLineTest, APromptOnRow25) {
    move_cursor(24, 1);
    put_text("row 24");
    move_cursor(25, 70);
    // The prompt takes columns 70 and 71 and nine digits fill row 25 to column 80. 'A' then goes
    // to row 24, after a scroll that lifts "row 24" to row 23. Six steps left from position 14
    // lead back to the '9' on row 25, which Z replaces.
    feed_script("123456789ABCDE" + repeat(left, 6) + "Z" + enter);
    EXPECT_EQ(read_line("? ", false), "12345678ZABCDE");
    EXPECT_EQ(screen_text(),
              screen_of({{23, "row 24"}, {24, "ABCDE"}, {25, repeat(" ", 69) + "? 12345678Z"}}));
    EXPECT_EQ(console.state.row, 24);
    EXPECT_EQ(console.state.column, 6);
}

TEST_F(ReadLineTest, WhichFontWithAndWithoutALineBreak) {
    for (bool line_break : {false, true}) {
        SetUp();
        move_cursor(20, 1);
        feed_script("Times, \"Bold\"  " + enter);
        EXPECT_EQ(read_line("Which font -> ", line_break), "Times, \"Bold\"  ");
        EXPECT_EQ(screen_text(), screen_of({{20, "Which font -> Times, \"Bold\""}}));
        EXPECT_EQ(console.state.row, line_break ? 21 : 20);
        // The two trailing blanks can't be seen in the screen text, but they count here: 14 for
        // the prompt and 15 typed put the cursor in column 30.
        EXPECT_EQ(console.state.column, line_break ? 1 : 30);
    }
}

TEST_F(ReadLineTest, AnEmptyLineLeavesTheCursorBehindThePrompt) {
    move_cursor(5, 1);
    feed_script(enter);
    EXPECT_EQ(read_line("How many labels ->  ", false), "");
    EXPECT_EQ(console.state.row, 5);
    EXPECT_EQ(console.state.column, 21);
}

// A character that code page 437 lacks only beeps.
TEST_F(ReadLineTest, Codes128To255AreCharacters) {
    const std::string typed = "\x80\x81\xe9\xff";
    // The key without a code sits in the middle, so a character stored for it would shift the last
    // two.
    feed_script(typed.substr(0, 2) + extended_key(scan_no_code) + typed.substr(2) + enter);
    EXPECT_EQ(read_line("", false), typed);
    // The cast matters where char is signed: \x80 would otherwise compare as -128 rather than 128.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cell_char(1, 1 + i), static_cast<unsigned char>(typed[i]));
    EXPECT_EQ(memory_backend.bells, 1);
}

TEST_F(ReadLineTest, TheCursorIsShownInTheShapeOfTheModeAndRestoredAfter) {
    for (bool visible : {false, true}) {
        SetUp();
        // Start and stop are left out and keep the 2 and 5 that SetUp gave them.
        set_cursor_shape(visible ? 1 : 0);
        feed_script("a" + insert + "b" + insert + "c" + insert + left + enter);
        EXPECT_EQ(read_line("> ", false), "abc");
        // One entry for the wait before each of the eight keys. Insert switches to 4 to 5 and
        // back, and Left ends the third insert, so the wait before Enter shows 2 to 5 again.
        struct Shape {
            int start, stop;
        } shapes[] = {{2, 5}, {2, 5}, {4, 5}, {4, 5}, {2, 5}, {2, 5}, {4, 5}, {2, 5}};
        // Has to stop the test on a mismatch, because the loop below indexes the frames by this
        // size.
        ASSERT_EQ(memory_backend.frames.size(), std::size(shapes));
        for (std::size_t i = 0; i < std::size(shapes); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(memory_backend.frames[i].state.cursor_visible);
            EXPECT_EQ(memory_backend.frames[i].state.cursor_start, shapes[i].start);
            EXPECT_EQ(memory_backend.frames[i].state.cursor_stop, shapes[i].stop);
        }
        EXPECT_EQ(console.state.cursor_visible, visible);
        EXPECT_EQ(console.state.cursor_start, 2);
        EXPECT_EQ(console.state.cursor_stop, 5);
    }
}

TEST_F(ReadLineTest, CtrlCIsTheBreakBehindTheTypedText) {
    move_cursor(3, 1);
    // The cursor is two cells inside the text when the break comes, yet *Break* must follow the
    // 'c' and overwrite nothing.
    feed_script("abc" + left + left + ctrl_c);
    feed_keys({"x", "y", "", "", "z"}); // typed ahead: dropped; then the awaited key
    try {
        read_line("> ", false);
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(screen_text(),
              screen_of({{3, "> abc*Break*"}, {5, "Hit any key to return to system"}}));
    // Shows that the program did wait for 'z' and did not end right after the message.
    EXPECT_TRUE(memory_backend.keys.empty());
}

} // namespace
