#include "screen/numbers.h"

#include <cmath>

#include "screen/errors.h"

std::int16_t nearest_integer(double x) {
    // nearbyint rounds halves to even in the default rounding mode.
    double r = std::nearbyint(x);
    if (!(r >= -32768.0 && r <= 32767.0)) raise_error(error_illegal_call, "nearest_integer");
    return static_cast<std::int16_t>(r);
}

double floor_of(double x) {
    return std::floor(x);
}
