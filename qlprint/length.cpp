#include "qlprint/length.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

std::optional<double> parse_length(std::string_view text) {
    double unit = points_per_inch;
    if (!text.empty()) {
        switch (text.back()) {
        case 'i': text.remove_suffix(1); break;
        case 'c':
            unit = points_per_inch / 2.54;
            text.remove_suffix(1);
            break;
        case 'm':
            unit = points_per_mm;
            text.remove_suffix(1);
            break;
        case 'p':
            unit = 1.0;
            text.remove_suffix(1);
            break;
        default: break;
        }
    }
    int digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    // Only digits and one point are left, so from_chars reads all of it;
    // a number too large for a double is out of range like any other.
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    const double points_length = number * unit;
    // 5080m is 200 inches too, however the division rounds.
    if (points_length > max_length_points * (1 + 1e-12)) return std::nullopt;
    return std::min(points_length, max_length_points);
}

std::string inches_text(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f in", points / points_per_inch);
    return text;
}
