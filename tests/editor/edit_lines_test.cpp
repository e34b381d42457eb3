#include "editor/edit_lines.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/errors.h"
#include "screen/key_codes.h"
#include "screen/memory_backend.h"
#include "screen/snapshot.h"
#include "workflow/entry_area.h"

namespace {

// The tables name the rows as 10, 11 and 12, so they hold only while this is 10. Row 13, one past
// the third line, is the row expected after a return.
constexpr int first_row = address_first_row;
const std::vector<int> address_field_widths(std::begin(address_widths), std::end(address_widths));

// Each of these holds a NUL byte followed by a scan code. They must stay std::string values: a C
// string would end at the NUL, while + on these keeps it in the script.
const std::string up = extended_key(scan_up), down = extended_key(scan_down),
                  page_up = extended_key(scan_page_up), page_down = extended_key(scan_page_down),
                  left = extended_key(scan_left), right = extended_key(scan_right),
                  home = extended_key(scan_home), end = extended_key(scan_end),
                  insert = extended_key(scan_insert), del = extended_key(scan_delete);
const std::string enter = "\r", backspace = "\b", esc = "\x1b";

const std::string full = "abcdefghijklmnopqrstuvwxy"; // 25 characters

// Works for keys of one or two bytes alike, because it joins whole strings. A count of zero or
// less gives an empty script.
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
    // For an extended key, substr gets the old i and the i++ leaves i on the scan byte, which the
    // loop's own ++i then skips. So 'a', NUL, 'H', 'b' becomes three keys: "a", the pair, and "b".
    // A NUL at the very end would give a one-byte key, as substr stops at the end of the string.
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '\0')
            keys.push_back(script.substr(i++, 2));
        else
            keys.push_back(script.substr(i, 1));
    }
    return keys;
}

// The lines, one per width, each filled up with blanks to its width.
std::vector<std::string> padded(std::vector<std::string> lines, const std::vector<int>& widths) {
    // Lines left out at the end of a case become blank ones here, so {"ab"} with widths 25, 25 and
    // 30 gives "ab" plus 23 blanks, then 25 blanks, then 30. Surplus lines and text beyond a width
    // are cut off without notice.
    lines.resize(widths.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
        lines[k].resize(widths[k], ' ');
    return lines;
}

// Blue screen, the cyan area, and the colours of a call.
const std::map<int, char> legend = {{0x1E, 'b'}, {0x30, 'c'}, {0x4E, 'y'}};

// How a call ended: edit_lines came back, it threw NumberedError, or the key script ran out while
// it still wanted a key. The last is the normal end of a case that looks at the state in the
// middle of editing.
enum class Ending { returned, aborted, waiting };

// Takes lines, row and mode by reference so that their values at the moment of an exception can
// still be checked. Exceptions of other types pass through and fail the test.
Ending run_editor(std::vector<std::string>& lines, int& row, int start_column, int& mode) {
    try {
        edit_lines(lines, row, start_column, mode);
        return Ending::returned;
    } catch (const NumberedError& e) {
        // Checked here rather than in the tables, so each case that expects Ending::aborted also
        // verifies the error's number and place.
        EXPECT_EQ(e.number, 1);
        EXPECT_STREQ(e.where, "edit_lines");
        return Ending::aborted;
    } catch (const ScriptEnded&) {
        return Ending::waiting;
    }
}

struct Case {
    const char* name = "";
    std::vector<std::string> lines = {}; // none: NUL lines
    // 1 inserts, 0 and 2 overtype. The value also tells show_fields what to draw: with 0 the
    // fields show the lines' text, with anything else they start out blank.
    int insert_mode = 1;
    std::string keys = {};
    Ending ending = Ending::waiting;
    // Missing lines at the end are expected to be blank, not NUL, even when the case started from
    // NUL lines.
    std::vector<std::string> expected = {}; // filled up with blanks
    int row = first_row;                    // current_row afterwards, also the cursor's row
    int column = address_start_column;      // the cursor's column afterwards
    // Keyed by screen row. Where text gets shorter, the blank that wipes the old last character
    // has to be written out, as in "acd " after deleting from "abcd".
    std::map<int, std::string> shown = {};  // text from the start column that differs from before
    int bells = 0;
    int mode_after = -1; // -1: as on entry
    int start_column = address_start_column;
    // Also sets the number of lines: {25} makes a form of a single line.
    std::vector<int> widths = address_field_widths;
};

// The program's entry area, then the fields as the caller shows them: empty
// on a fresh start and for NUL lines, else the lines' text.
std::vector<std::string> show_fields(const Case& c) {
    use_memory_backend();
    draw_entry_area();
    std::vector<std::string> lines = padded(c.lines, c.widths);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        move_cursor(first_row + static_cast<int>(k), c.start_column);
        // The condition is the whole of insert_mode != 0 || lines.empty(). A case with text and a
        // non-zero mode thus shows blank fields although the lines still hold the text, which is
        // the state in which the editor has to empty them.
        put_text(c.insert_mode != 0 || c.lines.empty() ? std::string(c.widths[k], ' ') : lines[k]);
        // Done after the drawing, so the screen gets blanks while the editor gets NUL characters
        // at full width.
        if (c.lines.empty()) lines[k].assign(c.widths[k], '\0');
    }
    return lines;
}

// Runs one case from a newly set up screen, so cases do not depend on their order. It uses only
// EXPECT checks: a failing case does not stop the ones after it, and SCOPED_TRACE puts the case's
// name into each message.
void check(const Case& c) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = show_fields(c);
    // The expected screen is the one from before the run with only the texts in shown written over
    // it. A change anywhere else, such as in the area's border or a neighbouring field, makes the
    // comparison fail.
    ScreenMemory expected_screen = console.screen;
    for (const auto& [row, text] : c.shown)
        for (std::size_t i = 0; i < text.size(); ++i)
            *screen_cell(expected_screen, row, c.start_column + static_cast<int>(i)) =
                static_cast<std::uint8_t>(text[i]);
    // Taken after the fields are drawn and compared after the run. The colours are not changed in
    // between, so whatever the editor writes must leave each attribute as it was.
    const std::string attributes_before = attribute_layer(legend);
    feed_keys(split_keys(c.keys));

    // Copies, because the editor changes both and the case's own values are needed for the
    // comparison.
    int row = first_row, mode = c.insert_mode;
    EXPECT_EQ(run_editor(lines, row, c.start_column, mode), c.ending);
    EXPECT_EQ(lines, padded(c.expected, c.widths));
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(console.state.row, c.row);
    EXPECT_EQ(console.state.column, c.column);
    EXPECT_EQ(memory_backend.bells, c.bells);
    // -1 can serve as the mark for "unchanged" since the modes used here are 0, 1 and 2.
    const int mode_after = c.mode_after == -1 ? c.insert_mode : c.mode_after;
    EXPECT_EQ(mode, mode_after);
    EXPECT_TRUE(console.state.cursor_visible);
    // The cursor shape follows the mode at the end: one scan line (7 to 7) when inserting, the
    // full block (0 to 7) otherwise. Mode 2 overtypes, so it also expects 0.
    EXPECT_EQ(console.state.cursor_start, mode_after == 1 ? 7 : 0);
    EXPECT_EQ(console.state.cursor_stop, 7);
    EXPECT_EQ(screen_text(), screen_text(expected_screen));
    EXPECT_EQ(attribute_layer(legend), attributes_before);
}

TEST(EditLines, LinesAndLineChanges) {
    // Up and Down wrap around, Page Down goes to the last line and Page Up to the first, and both
    // of these ring when already there. A line change puts the cursor at the start column, hence
    // no column in most cases. A line is full once its last column holds a non-blank: 24 times
    // Right reaches column 59, and "x" there fills the line although 24 blanks precede it, so the
    // bell rings and row becomes 11. Filling the last line, or Enter on it, returns with row 13.
    const Case cases[] = {
        {.name = "a line never current comes back as blanks",
         .keys = page_down + enter,
         .ending = Ending::returned,
         .row = 13},
        {.name = "a fresh start empties lines that hold text",
         .lines = {"old", "street", "city"},
         .insert_mode = 1},
        {.name = "a character in the last column fills the line",
         .keys = repeat(right, 24) + "x",
         .expected = {std::string(24, ' ') + "x"},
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
         .expected = {"a"},
         .row = 12,
         .shown = {{10, "a"}}},
        {.name = "Down on line 3 goes to line 1", .keys = page_down + down},
        {.name = "Page Down on line 3 rings and stays",
         .keys = page_down + "a" + page_down,
         .expected = {"", "", "a"},
         .row = 12,
         .shown = {{12, "a"}},
         .bells = 1},
        {.name = "Page Up on line 1 rings and enters the line again",
         .keys = "ab" + page_up,
         .expected = {"ab"},
         .shown = {{10, "ab"}},
         .bells = 1},
        {.name = "Page Up on line 3 goes to line 1", .keys = page_down + page_up},
        {.name = "Up from position 26 of line 3 to the shorter line 2",
         .keys = down + down + repeat(right, 25) + up,
         .row = 11},
        {.name = "Esc raises 1 and keeps the lines and the row",
         .keys = "ab" + down + "cd" + esc,
         .ending = Ending::aborted,
         .expected = {"ab", "cd"},
         .row = 11,
         .column = 37,
         .shown = {{10, "ab"}, {11, "cd"}}},
        {.name = "one line: Up and Down stay on it",
         .keys = "ab" + up + down,
         .expected = {"ab"},
         .shown = {{10, "ab"}},
         .widths = {25}},
        {.name = "one line: Enter returns",
         .keys = "ab" + enter,
         .ending = Ending::returned,
         .expected = {"ab"},
         .row = 11,
         .shown = {{10, "ab"}},
         .widths = {25}},
    };
    for (const Case& c : cases)
        check(c);
}

// A blank the user types is text: no line entry and no later call empties a
// line that begins with one.
TEST(EditLines, ALeadingBlankIsKept) {
    // Used both as input and as expected result, so any trimming or shifting of the leading blank
    // shows up.
    const std::vector<std::string> lines = {" Smith", "street", "city"};
    // "J" typed at the start column is the probe. In insert mode " Smith" becomes "J Smith" with
    // the cursor in column 36. Had re-entering the line emptied it, only "J" would be left.
    const Case cases[] = {
        {.name = "across Down and Up",
         .keys = " Smith" + down + up + "J",
         .expected = {"J Smith"},
         .column = 36,
         .shown = {{10, "J Smith"}}},
        {.name = "across Page Up on line 1, Page Down and Page Up",
         .keys = " Smith" + page_up + page_down + page_up + "J",
         .expected = {"J Smith"},
         .column = 36,
         .shown = {{10, "J Smith"}},
         .bells = 1},
        {.name = "a later call keeps it", .lines = lines, .insert_mode = 0, .expected = lines},
        {.name = "a later call: Enter draws it as it is",
         .lines = lines,
         .insert_mode = 0,
         .keys = enter,
         .expected = lines,
         .row = 11},
        {.name = "a later call: an insertion shifts it",
         .lines = lines,
         .insert_mode = 0,
         .keys = insert + "J",
         .expected = {"J Smith", "street", "city"},
         .column = 36,
         .shown = {{10, "J Smith"}},
         .mode_after = 1},
        {.name = "a later call: Delete removes it",
         .lines = lines,
         .insert_mode = 0,
         .keys = del,
         .expected = {"Smith", "street", "city"},
         .shown = {{10, "Smith "}}},
    };
    for (const Case& c : cases)
        check(c);
}

// Two calls as the workflow makes them: a fresh start, then a re-edit with
// insert_mode 0 of what the first left, on the screen the first left.
TEST(EditLines, AReEditContinuesTheFirstCall) {
    use_memory_backend();
    draw_entry_area();
    std::vector<std::string> lines = empty_address_lines();
    // The third Enter is on the last line and ends the first call, leaving row at 13.
    feed_keys(split_keys(" Smith" + enter + enter + enter));
    int row = first_row, mode = 1;
    ASSERT_EQ(run_editor(lines, row, address_start_column, mode), Ending::returned);
    feed_keys(split_keys(down + up + enter));
    // row has to go back to the first line by hand. lines and the screen are deliberately left
    // alone, as the second call must work on exactly what the first one produced.
    row = first_row, mode = 0;
    EXPECT_EQ(run_editor(lines, row, address_start_column, mode), Ending::waiting);
    EXPECT_EQ(lines, padded({" Smith"}, address_field_widths));
    EXPECT_EQ(row, 11);
    // Columns count from 1 and string positions from 0, hence the - 1. Comparing the rest of the
    // row also proves that nothing but blanks follows the name.
    EXPECT_EQ(row_text(10).substr(address_start_column - 1), " Smith");
}

TEST(EditLines, Typing) {
    // Codes that text output acts on, among others; 127 and 255 (the house
    // and the no-break space) are not typed either.
    const std::string control_codes = "\t\x01\x07\x0a\x0b\x0c\x1c\x1d\x1e\x1f\x7f\xff";
    // After a one-byte key the editor tests whether the line is full, even if the key was refused.
    // Overtyping column 2 of the full line with "Z" therefore rings and moves to row 11, and
    // insert mode replaces there too because nothing can shift. A blank typed into the last column
    // leaves the line not full, so the cursor stays in column 59, which is 35 + 24.
    const Case cases[] = {
        {.name = "insertion draws the text from the start column",
         .keys = "abc" + home + "X",
         .expected = {"Xabc"},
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
         .expected = {"ab"},
         .column = 59,
         .shown = {{10, "ab"}}},
        {.name = "control codes on a line that is not full do nothing",
         .keys = "ab" + control_codes,
         .expected = {"ab"},
         .column = 37,
         .shown = {{10, "ab"}}},
        {.name = "insert mode 2 overtypes, and Insert does nothing",
         .insert_mode = 2,
         .keys = "abc" + home + "X" + insert,
         .expected = {"Xbc"},
         .column = 36,
         .shown = {{10, "Xbc"}}},
    };
    for (const Case& c : cases)
        check(c);
    // Each control code on a full line: only the full-line test acts.
    for (char code : control_codes) {
        // Shows the code as a number, since most of these cannot be printed. Where plain char is
        // signed, 255 appears as -1.
        SCOPED_TRACE(int(code));
        check({.name = "a control code on a full line moves on",
               .lines = {full},
               .insert_mode = 0,
               .keys = std::string(1, code),
               .expected = {full},
               .row = 11,
               .bells = 1});
    }
}

// Both ends are included, so codes(128, 152) has 25 characters. The counter is an int because a
// signed char could not count past 127.
std::string codes(int first, int last) {
    std::string text;
    for (int code = first; code <= last; ++code)
        text += static_cast<char>(code);
    return text;
}

// Code page 437's letters and symbols above ASCII are typed as ASCII is; a
// character it lacks arrives as scan_no_code and is refused.
TEST(EditLines, CodePage437Letters) {
    const std::string no_code = extended_key(scan_no_code);
    const Case cases[] = {
        {.name = "typed and stored as their codes",
         .keys = "M\x81ller " + home + "\x82",
         .expected = {"\x82M\x81ller"},
         .column = 36,
         .shown = {{10, "\x82M\x81ller"}}},
        {.name = "overtype into a full line replaces and moves on",
         .lines = {full},
         .insert_mode = 0,
         .keys = right + "\xe1",
         .expected = {"a\xe1" + full.substr(2)},
         .row = 11,
         .shown = {{10, "a\xe1"}},
         .bells = 1},
        {.name = "every code from 128 to 207 in turn fills the three lines",
         .keys = codes(128, 207),
         .ending = Ending::returned,
         .expected = {codes(128, 152), codes(153, 177), codes(178, 207)},
         .row = 13,
         .shown = {{10, codes(128, 152)}, {11, codes(153, 177)}, {12, codes(178, 207)}},
         .bells = 3},
        {.name = "and 208 to 254",
         .keys = codes(208, 254),
         .expected = {codes(208, 232), codes(233, 254)},
         .row = 11,
         .column = 57,
         .shown = {{10, codes(208, 232)}, {11, codes(233, 254)}},
         .bells = 1},
        {.name = "a character code page 437 lacks rings and is dropped",
         .keys = "M" + no_code + "\x81",
         .expected = {"M\x81"},
         .column = 37,
         .shown = {{10, "M\x81"}},
         .bells = 1},
        {.name = "on a full line it only rings",
         .lines = {full},
         .insert_mode = 0,
         .keys = right + no_code,
         .expected = {full},
         .column = 36,
         .bells = 1},
    };
    for (const Case& c : cases)
        check(c);
    // The field shows the glyphs.
    check(cases[0]);
    // The first case was run again just above because the screen otherwise holds the result of the
    // last one. row_text gives multi-byte characters, so the substr position fits only while the
    // columns before the field hold one-byte characters.
    EXPECT_EQ(row_text(10).substr(address_start_column - 1), "éMüller");
}

// Fields that end in column 80: nothing may wrap, scroll or reach past it.
TEST(EditLines, FieldsEndingInColumn80) {
    const std::vector<int> widths = {25, 25, 25};
    const Case cases[] = {
        {.name = "a character typed into column 80 fills the line",
         .keys = repeat(right, 24) + "x",
         .expected = {std::string(24, ' ') + "x"},
         .row = 11,
         .column = 56,
         .shown = {{10, std::string(24, ' ') + "x"}},
         .bells = 1,
         .start_column = 56,
         .widths = widths},
        {.name = "a blank typed into column 80 leaves the cursor on it",
         .lines = {full},
         .insert_mode = 0,
         .keys = repeat(right, 24) + " " + left,
         .expected = {full.substr(0, 24)},
         .column = 79,
         .shown = {{10, full.substr(0, 24) + " "}},
         .start_column = 56,
         .widths = widths},
        {.name = "Delete in column 80",
         .lines = {full},
         .insert_mode = 0,
         .keys = repeat(right, 24) + del,
         .expected = {full.substr(0, 24)},
         .column = 80,
         .shown = {{10, full.substr(0, 24) + " "}},
         .start_column = 56,
         .widths = widths},
        {.name = "an insertion that shifts into column 80 fills the line",
         .lines = {full.substr(0, 24)},
         .insert_mode = 0,
         .keys = insert + "Z",
         .expected = {'Z' + full.substr(0, 24)},
         .row = 11,
         .column = 56,
         .shown = {{10, 'Z' + full.substr(0, 24)}},
         .bells = 1,
         .mode_after = 1,
         .start_column = 56,
         .widths = widths},
        {.name = "Enter on a line that reaches column 80",
         .lines = {full},
         .insert_mode = 0,
         .keys = enter,
         .expected = {full},
         .row = 11,
         .column = 56,
         .start_column = 56,
         .widths = widths},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(EditLines, CursorKeysAndDeleting) {
    const std::string keys_with_no_role =
        extended_key(scan_f1) + extended_key(scan_ctrl_left) + extended_key(scan_ctrl_right) +
        extended_key(scan_ctrl_end) + extended_key(scan_alt_q) + extended_key(15); // Shift+Tab
    // Extended keys skip the full-line test, so on a full line the cursor stays in column 36
    // without a bell. End goes behind the last non-blank, 35 + 5 = 40 for "ab cd", but no further
    // than column 59, and stays put when already behind the text. For the bells: Left at the start
    // rings, 24 times Right reaches 59, the 25th rings, and the last Left gives 58.
    const Case cases[] = {
        {.name = "extended keys with no role do nothing, even on a full line",
         .lines = {full},
         .insert_mode = 0,
         .keys = right + keys_with_no_role,
         .expected = {full},
         .column = 36},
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
    // Each Insert flips between 1 and 0, so three of them from 1 end at 0, and that value must
    // still reach the caller when the call returns normally.
    const Case cases[] = {
        {.name = "Insert once, from insert mode", .keys = insert, .mode_after = 0},
        {.name = "Insert twice", .keys = insert + insert},
        {.name = "Insert once, from overtype",
         .lines = {"ab"},
         .insert_mode = 0,
         .keys = insert,
         .expected = {"ab"},
         .mode_after = 1},
        {.name = "the caller sees the last toggle after a return",
         .keys = insert + insert + insert + repeat(enter, 3),
         .ending = Ending::returned,
         .row = 13,
         .mode_after = 0},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(EditLines, InsertChangesTheCursorShapeAtOnce) {
    use_memory_backend();
    draw_entry_area();
    memory_backend.frames.clear(); // the explode's steps
    std::vector<std::string> lines = empty_address_lines();
    feed_keys({"", insert, "", insert});
    int row = first_row, mode = 1;
    EXPECT_EQ(run_editor(lines, row, address_start_column, mode), Ending::waiting);
    // An ASSERT, because the loop below indexes the frames and must not run with fewer than three.
    ASSERT_EQ(memory_backend.frames.size(), 3u);
    // The shape before the first Insert, after it, and after the second. Checking the frames shows
    // that the shape changes right at the key, not only by the end of the call.
    const int starts[] = {7, 0, 7};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(memory_backend.frames[i].state.cursor_start, starts[i]) << i;
        EXPECT_EQ(memory_backend.frames[i].state.cursor_stop, 7) << i;
        EXPECT_TRUE(memory_backend.frames[i].state.cursor_visible) << i;
    }
}

// Every way the editor writes uses the colours current at the call, not the
// area's: insertion, the overtype echo, the field redraw and Enter.
TEST(EditLines, WritesInTheCurrentColours) {
    // Called only for its drawing; the returned lines are not needed.
    show_fields({});
    // Colour 14 on 4 gives attribute 4 * 16 + 14 = 0x4E, the 'y' of the legend, which differs from
    // both the screen's and the area's attribute.
    set_color(14, 4);
    std::string expected = attribute_layer(legend);
    // Marks columns first to last of a row in the expected layer. Each row there takes
    // screen_columns + 1 characters because of its line end, so row 10, column 35 is at 9 * 81 +
    // 34 = 763.
    auto written = [&expected](int row, int first, int last) {
        for (int column = first; column <= last; ++column)
            expected[(row - 1) * (screen_columns + 1) + column - 1] = 'y';
    };
    written(10, 35, 36); // "ab" inserted
    written(11, 35, 35); // "c" echoed in overtype
    written(12, 35, 64); // the field redrawn by Backspace
    feed_keys(split_keys("ab" + down + insert + "c" + down + "d" + backspace));
    std::vector<std::string> lines = empty_address_lines();
    int row = first_row, mode = 1;
    EXPECT_EQ(run_editor(lines, row, address_start_column, mode), Ending::waiting);
    EXPECT_EQ(attribute_layer(legend), expected);
    EXPECT_EQ(lines, padded({"ab", "c"}, address_field_widths));

    // Enter on line 1 of a later call draws the whole line.
    written(10, 37, 59);
    // The screen, lines and colours carry over from the first call. Columns 35 and 36 are already
    // 'y', so only 37 to 59 are new when Enter redraws the 25 columns.
    feed_keys(split_keys(enter));
    row = first_row, mode = 0;
    EXPECT_EQ(run_editor(lines, row, address_start_column, mode), Ending::waiting);
    EXPECT_EQ(attribute_layer(legend), expected);
}

} // namespace
