#include "editor/edit_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/errors.h"
#include "screen/key_codes.h"
#include "screen/keyboard.h"
#include "screen/memory_backend.h"
#include "screen/snapshot.h"

namespace {

constexpr int first_row = 10;
constexpr int start_column = 35;
const std::vector<int> widths = {25, 25, 30};

const std::string up = extended_key(scan_up), down = extended_key(scan_down),
                  page_up = extended_key(scan_page_up), page_down = extended_key(scan_page_down),
                  left = extended_key(scan_left), right = extended_key(scan_right),
                  home = extended_key(scan_home), end = extended_key(scan_end),
                  insert = extended_key(scan_insert), del = extended_key(scan_delete);
const std::string enter = "\r", backspace = "\b", esc = "\x1b";

// A line that has never been current since a fresh start: a blank, then NULs.
std::string unentered(int width) {
    return ' ' + std::string(width - 1, '\0');
}
const std::string unentered2 = unentered(25), unentered3 = unentered(30);

const std::string full = "abcdefghijklmnopqrstuvwxy"; // 25 characters

std::string repeat(const std::string& key, int times) {
    std::string keys = {};
    for (int i = 0; i < times; ++i)
        keys += key;
    return keys;
}

// A key script: NUL plus the next byte is an extended key, any other byte a
// one-character key.
std::vector<std::string> split_keys(const std::string& script) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '\0')
            keys.push_back(script.substr(i++, 2));
        else
            keys.push_back(script.substr(i, 1));
    }
    return keys;
}

// The three lines, each filled up with blanks to its width.
std::vector<std::string> padded(std::vector<std::string> lines) {
    lines.resize(widths.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
        lines[k].resize(widths[k], ' ');
    return lines;
}

// As the label workflow calls it: black screen, a cyan entry area with
// labels, the colours of the area current.
void draw_entry_area() {
    use_memory_backend();
    set_color(7, 0);
    clear_screen();
    set_color(0, 3);
    for (int row = 8; row <= 14; ++row) {
        move_cursor(row, 20);
        put_text(std::string(50, ' '));
    }
    const char* labels[] = {"Name:", "Street:", "City:"};
    for (int k = 0; k < 3; ++k) {
        move_cursor(first_row + k, 24);
        put_text(labels[k]);
    }
}

const std::map<int, char> legend = {{0x07, '.'}, {0x30, 'c'}};

enum class Ending { returned, aborted, waiting };

Ending run_editor(std::vector<std::string>& lines, int& row, int& mode) {
    try {
        edit_lines(lines, row, start_column, mode);
        return Ending::returned;
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number, 1);
        EXPECT_STREQ(e.where, "edit_lines");
        return Ending::aborted;
    } catch (const ScriptEnded&) {
        return Ending::waiting;
    }
}

struct Case {
    const char* name = "";
    std::vector<std::string> lines = {}; // drawn at the start; none: three NUL lines, not drawn
    int insert_mode = 1;
    std::string keys = {};
    Ending ending = Ending::waiting;
    std::vector<std::string> expected = {}; // filled up with blanks
    int row = first_row;                    // current_row afterwards, also the cursor's row
    int column = start_column;              // the cursor's column afterwards
    std::map<int, std::string> shown = {};  // text from the start column that differs from before
    int bells = 0;
    int mode_after = -1; // -1: as on entry
};

void check(const Case& c) {
    SCOPED_TRACE(c.name);
    draw_entry_area();
    std::vector<std::string> lines;
    if (c.lines.empty()) {
        for (int width : widths)
            lines.push_back(std::string(width, '\0'));
    } else {
        lines = padded(c.lines);
        for (int k = 0; k < 3; ++k) {
            move_cursor(first_row + k, start_column);
            put_text(lines[k]);
        }
    }
    ScreenMemory expected_screen = console.screen;
    for (const auto& [row, text] : c.shown)
        for (std::size_t i = 0; i < text.size(); ++i)
            expected_screen.bytes[((row - 1) * screen_columns + start_column - 1 + i) * 2] =
                static_cast<std::uint8_t>(text[i]);
    const std::string attributes_before = attribute_layer(legend);
    feed_keys(split_keys(c.keys));

    int row = first_row, mode = c.insert_mode;
    EXPECT_EQ(run_editor(lines, row, mode), c.ending);
    EXPECT_EQ(lines, padded(c.expected));
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(console.state.row, c.row);
    EXPECT_EQ(console.state.column, c.column);
    EXPECT_EQ(memory_backend.bells, c.bells);
    const int mode_after = c.mode_after == -1 ? c.insert_mode : c.mode_after;
    EXPECT_EQ(mode, mode_after);
    EXPECT_TRUE(console.state.cursor_visible);
    EXPECT_EQ(console.state.cursor_start, mode_after == 1 ? 7 : 0);
    EXPECT_EQ(console.state.cursor_stop, 7);
    EXPECT_EQ(screen_text(), screen_text(expected_screen));
    EXPECT_EQ(attribute_layer(legend), attributes_before);
}

TEST(EditLines, LinesAndLineChanges) {
    const Case cases[] = {
        {.name = "NUL lines are emptied only when they become current",
         .keys = page_down + enter,
         .ending = Ending::returned,
         .expected = {"", unentered2, ""},
         .row = 13},
        {.name = "a character in the last column fills the line",
         .keys = repeat(right, 24) + "x",
         .expected = {std::string(24, ' ') + "x", "", unentered3},
         .row = 11,
         .shown = {{10, std::string(24, ' ') + "x"}},
         .bells = 1},
        {.name = "filling the last line returns",
         .keys = repeat("a", 25) + repeat("b", 25) + repeat("c", 30),
         .ending = Ending::returned,
         .expected = {repeat("a", 25), repeat("b", 25), repeat("c", 30)},
         .row = 13,
         .shown = {{10, repeat("a", 25)}, {11, repeat("b", 25)}, {12, repeat("c", 30)}},
         .bells = 3},
        {.name = "Enter on every line returns",
         .keys = "ab" + enter + "cd" + enter + "ef" + enter,
         .ending = Ending::returned,
         .expected = {"ab", "cd", "ef"},
         .row = 13,
         .shown = {{10, "ab"}, {11, "cd"}, {12, "ef"}}},
        {.name = "Up on line 1 goes to line 3",
         .keys = "a" + up,
         .expected = {"a", unentered2, ""},
         .row = 12,
         .shown = {{10, "a"}}},
        {.name = "Down on line 3 goes to line 1",
         .keys = page_down + down,
         .expected = {"", unentered2, ""}},
        {.name = "Page Down on line 3 rings and stays",
         .keys = page_down + "a" + page_down,
         .expected = {"", unentered2, "a"},
         .row = 12,
         .shown = {{12, "a"}},
         .bells = 1},
        {.name = "Page Up on line 1 rings and enters the line again",
         .keys = "ab" + page_up,
         .expected = {"ab", unentered2, unentered3},
         .shown = {{10, "ab"}},
         .bells = 1},
        {.name = "Page Up on line 3 goes to line 1",
         .keys = page_down + page_up,
         .expected = {"", unentered2, ""}},
        {.name = "Up from position 26 of line 3 to the shorter line 2",
         .keys = down + down + repeat(right, 25) + up,
         .expected = {"", "", ""},
         .row = 11},
        {.name = "Esc raises 1 and keeps the lines and the row",
         .keys = "ab" + down + "cd" + esc,
         .ending = Ending::aborted,
         .expected = {"ab", "cd", unentered3},
         .row = 11,
         .column = 37,
         .shown = {{10, "ab"}, {11, "cd"}}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(EditLines, Typing) {
    const Case cases[] = {
        {.name = "insertion draws the text from the start column",
         .keys = "abc" + home + "X",
         .expected = {"Xabc", unentered2, unentered3},
         .column = 36,
         .shown = {{10, "Xabc"}}},
        {.name = "overtype into a full line replaces and moves on",
         .lines = {full},
         .insert_mode = 0,
         .keys = right + "Z",
         .expected = {"aZcdefghijklmnopqrstuvwxy"},
         .row = 11,
         .shown = {{10, "aZ"}},
         .bells = 1},
        {.name = "insert mode takes no insertion into a full line",
         .lines = {full},
         .insert_mode = 0,
         .keys = insert + right + "Z",
         .expected = {"aZcdefghijklmnopqrstuvwxy"},
         .row = 11,
         .shown = {{10, "aZ"}},
         .bells = 1,
         .mode_after = 1},
        {.name = "a blank typed into the last column, overtype",
         .lines = {full},
         .insert_mode = 0,
         .keys = repeat(right, 24) + " ",
         .expected = {full.substr(0, 24)},
         .column = 59,
         .shown = {{10, full.substr(0, 24) + " "}}},
        {.name = "a blank typed into the last column, insert mode",
         .keys = "ab" + repeat(right, 22) + " ",
         .expected = {"ab", unentered2, unentered3},
         .column = 59,
         .shown = {{10, "ab"}}},
        {.name = "Tab on a full line moves on",
         .lines = {full},
         .insert_mode = 0,
         .keys = "\t",
         .expected = {full},
         .row = 11,
         .bells = 1},
        {.name = "Ctrl+A on a full line moves on",
         .lines = {full},
         .insert_mode = 0,
         .keys = "\x01",
         .expected = {full},
         .row = 11,
         .bells = 1},
        {.name = "Tab and Ctrl+A on a line that is not full do nothing",
         .keys = "ab\t\x01",
         .expected = {"ab", unentered2, unentered3},
         .column = 37,
         .shown = {{10, "ab"}}},
        {.name = "codes 127 to 255 are never stored",
         .keys = "a" +
                 [] {
                     std::string codes;
                     for (int code = 127; code <= 255; ++code)
                         codes += static_cast<char>(code);
                     return codes;
                 }(),
         .expected = {"a", unentered2, unentered3},
         .column = 36,
         .shown = {{10, "a"}}},
        {.name = "insert mode 2 overtypes, and Insert does nothing",
         .insert_mode = 2,
         .keys = "abc" + home + "X" + insert,
         .expected = {"Xbc", unentered2, unentered3},
         .column = 36,
         .shown = {{10, "Xbc"}}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(EditLines, CursorKeysAndDeleting) {
    const Case cases[] = {
        {.name = "End on a line with text after a blank",
         .lines = {"ab cd"},
         .insert_mode = 0,
         .keys = end,
         .expected = {"ab cd"},
         .column = 40},
        {.name = "End from within the last word",
         .lines = {"ab cd"},
         .insert_mode = 0,
         .keys = right + right + right + end,
         .expected = {"ab cd"},
         .column = 40},
        {.name = "End on a full line",
         .lines = {full},
         .insert_mode = 0,
         .keys = end,
         .expected = {full},
         .column = 59},
        {.name = "End with a blank only before the last column",
         .lines = {"abcdefghijklmnopqrstuv xy"},
         .insert_mode = 0,
         .keys = end,
         .expected = {"abcdefghijklmnopqrstuv xy"},
         .column = 59},
        {.name = "End behind the text stays",
         .lines = {"ab"},
         .insert_mode = 0,
         .keys = repeat(right, 9) + end,
         .expected = {"ab"},
         .column = 44},
        {.name = "Home",
         .lines = {"abcdef"},
         .insert_mode = 0,
         .keys = repeat(right, 5) + home,
         .expected = {"abcdef"}},
        {.name = "Left at the start and Right at the last column ring",
         .lines = {"abc"},
         .insert_mode = 0,
         .keys = left + repeat(right, 25) + left,
         .expected = {"abc"},
         .column = 58,
         .bells = 2},
        {.name = "Delete in the last column",
         .lines = {full},
         .insert_mode = 0,
         .keys = repeat(right, 24) + del,
         .expected = {full.substr(0, 24)},
         .column = 59,
         .shown = {{10, full.substr(0, 24) + " "}}},
        {.name = "Delete closes the gap",
         .lines = {"abcd"},
         .insert_mode = 0,
         .keys = right + del,
         .expected = {"acd"},
         .column = 36,
         .shown = {{10, "acd "}}},
        {.name = "Backspace at the start rings",
         .lines = {"abcd"},
         .insert_mode = 0,
         .keys = backspace,
         .expected = {"abcd"},
         .bells = 1},
        {.name = "Backspace removes the character on the left",
         .lines = {"abcd"},
         .insert_mode = 0,
         .keys = right + right + backspace,
         .expected = {"acd"},
         .column = 36,
         .shown = {{10, "acd "}}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(EditLines, InsertKey) {
    const Case cases[] = {
        {.name = "Insert once, from insert mode",
         .keys = insert,
         .expected = {"", unentered2, unentered3},
         .mode_after = 0},
        {.name = "Insert twice", .keys = insert + insert, .expected = {"", unentered2, unentered3}},
        {.name = "Insert once, from overtype",
         .lines = {"ab"},
         .insert_mode = 0,
         .keys = insert,
         .expected = {"ab"},
         .mode_after = 1},
    };
    for (const Case& c : cases)
        check(c);
}

// A later call with insert_mode 0: a line with a leading blank is emptied in
// storage only, and the screen keeps its old text until it is redrawn.
TEST(EditLines, ReEditOfALineWithALeadingBlank) {
    const std::vector<std::string> lines = {" old", "street", "city"};
    const Case cases[] = {
        {.name = "entering draws nothing",
         .lines = lines,
         .insert_mode = 0,
         .expected = {"", "street", "city"}},
        {.name = "Enter shows the empty line",
         .lines = lines,
         .insert_mode = 0,
         .keys = enter,
         .expected = {"", "street", "city"},
         .row = 11,
         .shown = {{10, std::string(25, ' ')}}},
        {.name = "an insertion draws only the new text",
         .lines = lines,
         .insert_mode = 0,
         .keys = insert + "x",
         .expected = {"x", "street", "city"},
         .column = 36,
         .shown = {{10, "xold"}},
         .mode_after = 1},
        {.name = "Delete redraws the whole field",
         .lines = lines,
         .insert_mode = 0,
         .keys = del,
         .expected = {"", "street", "city"},
         .shown = {{10, "    "}}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(EditLines, InsertChangesTheCursorShapeAtOnce) {
    draw_entry_area();
    std::vector<std::string> lines = {std::string(25, '\0'), std::string(25, '\0'),
                                      std::string(30, '\0')};
    feed_keys({"", insert, "", insert});
    int row = first_row, mode = 1;
    EXPECT_EQ(run_editor(lines, row, mode), Ending::waiting);
    ASSERT_EQ(memory_backend.frames.size(), 3u);
    const int starts[] = {7, 0, 7};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(memory_backend.frames[i].state.cursor_start, starts[i]) << i;
        EXPECT_EQ(memory_backend.frames[i].state.cursor_stop, 7) << i;
        EXPECT_TRUE(memory_backend.frames[i].state.cursor_visible) << i;
    }
}

} // namespace
