/*
 * Checks the text error_text gives for each number, where numbers without a text of their own
 * share one, and the number and place that raise_error puts into the NumberedError it throws.
 */
#include "screen/errors.h"

#include <gtest/gtest.h>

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
        // The ends 1 and 255 pass unchanged; their neighbours 0 and 256 already turn into 5.
        int raised, number;
    } cases[] = {{1, 1}, {61, 61}, {255, 255}, {0, 5}, {-3, 5}, {256, 5}, {32767, 5}};
    for (const Case& c : cases) {
        try {
            raise_error(c.raised, "here");
            // Reached only when raise_error returns; without it, a call that throws nothing would
            // pass.
            ADD_FAILURE() << "nothing raised for " << c.raised;
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number, c.number) << c.raised;
            EXPECT_STREQ(e.where, "here");
        }
    }
}

} // namespace
