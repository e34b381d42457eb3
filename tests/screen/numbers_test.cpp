#include "screen/numbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "screen/errors.h"

namespace {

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
