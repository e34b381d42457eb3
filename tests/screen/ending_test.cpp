#include "screen/ending.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/keyboard.h"
#include "screen/memory_backend.h"
#include "screen/snapshot.h"

namespace {

struct FatalReportTest : ::testing::Test {
    void SetUp() override {
        use_memory_backend();
        set_color(14, 1);
        clear_screen();
    }
};

TEST_F(FatalReportTest, ReportTextPauseKeyWaitAndStatus) {
    struct Case {
        int number;
        const char* where;
        const char* line;
    } cases[] = {
        {61, "write_line", "Disk full in write_line"},
        {53, "delete_file", "File not found in delete_file"},
        {1, "edit_lines", "Unprintable error in edit_lines"},
    };
    for (const Case& c : cases) {
        SetUp();
        move_cursor(5, 10);
        put_text("text before");
        set_color(0, 3);       // the report keeps the colours the cells have
        feed_keys({"a", "b"}); // typed ahead: emptied before the wait
        memory_backend.keys.push_back("");
        try {
            fatal_report(NumberedError{c.number, c.where});
        } catch (const ScriptEnded&) {
            // The key buffer was emptied and the one key is awaited.
        }
        EXPECT_EQ(row_text(5), "         text before");
        EXPECT_EQ(row_text(6), c.line);
        EXPECT_EQ(row_text(7), "");
        EXPECT_EQ(row_text(8), "Hit any key to return to system");
        EXPECT_EQ(cell_attribute(6, 1), 0x1E);
        ASSERT_EQ(memory_backend.delays.size(), 1u);
        EXPECT_GT(memory_backend.delays[0], 0);
    }
    feed_keys({"", "x"}); // "x" comes after the buffer was emptied
    try {
        fatal_report(NumberedError{5, "move_cursor"});
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
}

// The report scrolls as the PC's teletype output does: each new bottom row
// is blank in the attribute of the cell at the cursor, not in the program's
// colours, so the whole report keeps the colours the cells already have.
TEST_F(FatalReportTest, AScrollingReportKeepsTheColoursOfTheCells) {
    set_color(15, 4);
    move_cursor(24, 1);
    put_text(std::string(80, ' ')); // row 24 red; the cursor in the pending wrap
    set_color(0, 3);
    feed_keys({""});
    EXPECT_THROW(fatal_report(NumberedError{61, "write_line"}), ScriptEnded);
    EXPECT_EQ(row_text(22), "Disk full in write_line");
    EXPECT_EQ(row_text(23), "");
    EXPECT_EQ(row_text(24), "Hit any key to return to system");
    std::string expected;
    for (int r = 1; r <= 25; ++r)
        expected += std::string(80, r >= 21 && r <= 24 ? 'r' : 'b') + '\n';
    EXPECT_EQ(attribute_layer({{0x1E, 'b'}, {0x4F, 'r'}}), expected);
}

// A terminal that hangs up ends the program at once, as SIGHUP does, from
// every wait for a key: no report, no key awaited.
TEST_F(FatalReportTest, AHangUpEndsEveryKeyWait) {
    void (*waits[])() = {
        [] { wait_key(); },
        [] {
            fatal_report(NumberedError{5, "move_cursor"});
        },
        [] { break_ending(); },
    };
    for (auto wait : waits) {
        SetUp();
        memory_backend.hung_up = true;
        try {
            wait();
            ADD_FAILURE() << "the program went on";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.status, 128 + SIGHUP);
        }
    }
}

TEST_F(FatalReportTest, BreakWritesBreakAtTheCursor) {
    move_cursor(10, 35);
    feed_keys({std::string(1, key_break), "", "k"});
    try {
        poll_key();
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(row_text(10), std::string(34, ' ') + "*Break*");
    EXPECT_EQ(row_text(12), "Hit any key to return to system");
    EXPECT_EQ(console.state.row, 13);
}

TEST_F(FatalReportTest, NormalEndLeavesTheScreen) {
    move_cursor(3, 3);
    put_text("bye");
    try {
        end_program();
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(row_text(3), "  bye");
    EXPECT_EQ(console.state.row, 3);
    EXPECT_EQ(console.state.column, 6);
}

} // namespace
