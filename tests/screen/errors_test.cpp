#include <gtest/gtest.h>

#include <cmath>

#include "screen/console.h"
#include "screen/memory_backend.h"
#include "screen/numbers.h"
#include "screen/snapshot.h"

namespace {

TEST(ErrorText, EveryNumberOfTheTable) {
    struct Case {
        int number;
        const char* text;
    } cases[] = {
        {5, "Illegal function call"},
        {7, "Out of memory"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {55, "File already open"},
        {57, "Device I/O error"},
        {61, "Disk full"},
        {64, "Bad file name"},
        {67, "Too many files"},
        {70, "Permission denied"},
        {71, "Disk not ready"},
        {72, "Disk-media error"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {1, "Unprintable error"},
        {6, "Unprintable error"},
        {255, "Unprintable error"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(error_text(c.number), c.text) << c.number;
}

TEST(RaiseError, OutOfRangeNumbersBecomeFive) {
    struct Case {
        int raised, number;
    } cases[] = {{1, 1}, {61, 61}, {255, 255}, {0, 5}, {-3, 5}, {256, 5}, {32767, 5}};
    for (const Case& c : cases) {
        try {
            raise_error(c.raised, "here");
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number, c.number) << c.raised;
            EXPECT_STREQ(e.where, "here");
        }
    }
}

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

TEST(Numbers, NearestIntegerAndFloor) {
    struct Case {
        double x;
        int nearest;
        double floor;
    } cases[] = {
        {2.5, 2, 2},  {3.5, 4, 3}, {-2.5, -2, -3},          {-0.5, 0, -1},
        {0.49, 0, 0}, {1.5, 2, 1}, {32767.4, 32767, 32767}, {-32768.5, -32768, -32769},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearest_integer(c.x), c.nearest) << c.x;
        EXPECT_EQ(floor_of(c.x), c.floor) << c.x;
    }
}

TEST(Numbers, NearestIntegerOutOfRangeRaisesFive) {
    for (double x : {32767.5, 40000.0, -32768.6, 1e300, std::nan("")}) {
        try {
            nearest_integer(x);
            ADD_FAILURE() << x;
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number, 5);
        }
    }
}

} // namespace
