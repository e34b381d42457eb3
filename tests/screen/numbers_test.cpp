/*
 * Checks the conversions between numbers and text: rounding and floor, the range a rounded number
 * must fit, and how much of a text counts as a number. Text too large for a double becomes
 * infinity without an error; it is refused only when nearest_integer gets it.
 */
#include "screen/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "screen/errors.h"

namespace {

TEST(Numbers, NearestIntegerAndFloor) {
    struct Case {
        double x;
        int nearest;
        // Has no 16-bit limit, unlike the nearest integer: -32768.5 gives -32769.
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
    // The range is tested after rounding: 32767.5 ties to the even 32768 and is refused, while
    // -32768.5 ties to -32768 and passes. NaN is refused too.
    for (double x : {32767.5, 40000.0, -32768.6, 1e300, std::nan("")}) {
        try {
            nearest_integer(x);
            ADD_FAILURE() << x;
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number, 5);
        }
    }
}

TEST(Numbers, TextToNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        double value;
    } cases[] = {
        {"2.5", 2.5},
        {"&H10", 16},
        {" 1 2", 12},
        {"abc", 0},
        {"", 0},
        {"-3.5e1", -35},
        {"1d2", 100},
        {"1D-2", 0.01},
        {"&O17", 15},
        {"&o17", 15},
        {"&777", 511},
        {"&h1F", 31},
        {"&Hff", 255},
        {"&HFFFF", 65535}, // unsigned, never -1
        {"&8", 0},         // "&" then a digit that is not octal
        {"&78", 7},
        {"& 7", 0}, // blanks end a hexadecimal or octal number
        {"&H", 0},
        {"12abc", 12},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0},
        {".5", 0.5},
        {"+7", 7},
        {"- 7", -7},
        {"1e", 1},
        {"1e+", 1},
        {"1 e 2", 100},
        {"\t\n 3", 3},
        {"3\r\n\t4", 34},
        {"\r3", 0}, // a carriage return is skipped inside a number only
        {"1.2.3", 1.2},
        {"0.000125", 0.000125},
        {"00012", 12},
        {"-", 0},
        {".", 0},
        {"e5", 0},
        {"0.1", 0.1}, // rounded correctly
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"1e99999999999999999999", inf},
    };
    // Compared exactly, so a result one bit off fails, as for "0.1".
    for (const Case& c : cases)
        EXPECT_EQ(text_to_number(c.text), c.value) << c.text;
    // -0.0 equals 0.0 in a comparison, so only the sign bit tells them apart.
    EXPECT_FALSE(std::signbit(text_to_number("-0")));
}

TEST(Numbers, AnInfiniteCountIsRefused) {
    try {
        // The conversion must return infinity here without raising; the error comes from the
        // rounding.
        nearest_integer(text_to_number("1e400"));
        FAIL();
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number, 5);
    }
}

} // namespace
