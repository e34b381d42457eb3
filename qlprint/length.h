// Lengths as the command line and the move directives write them: a number
// with an optional unit letter, i inches (also the unit of a bare number),
// c centimetres, m millimetres, p points. Inside, every length is in points.
#pragma once

#include <optional>
#include <string>
#include <string_view>

constexpr double points_per_inch = 72.0;
constexpr double points_per_mm = points_per_inch / 25.4;

// The longest length taken anywhere: 200 inches, the largest page a PDF
// can have.
constexpr double max_length_points = 14400.0;

// The length of text in points, or nothing when text is not a length:
// digits with at most one decimal point and at least one digit, then at
// most one unit letter, and no more than max_length_points. No sign.
std::optional<double> parse_length(std::string_view text);

// A length for messages, in inches with two decimals: "0.88 in".
std::string inches_text(double points);
