// Number conversions.
#pragma once

#include <cstdint>

// The nearest 16-bit integer, halves going to the even one. A value outside
// -32768 to 32767, or not a number, raises error 5: an argument out of range
// must never become a silently wrong count.
std::int16_t nearest_integer(double x);

// The largest whole number not greater than x.
double floor_of(double x);
