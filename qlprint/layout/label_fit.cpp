#include "qlprint/layout/label_fit.h"

#include <algorithm>
#include <cmath>

#include "qlprint/diagnostics.h"
#include "qlprint/length.h"

namespace {

std::string name_of(const Label& label, std::size_t number) {
    return label.source.empty() ? "label " + std::to_string(number + 1) : label.source;
}

// The characters of UTF-8 text: its bytes that do not continue one.
std::size_t characters_of(const std::string& text) {
    std::size_t characters = 0;
    for (const char c : text)
        characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return characters;
}

// Fails on the first line of label too long for any label.
void check_line_lengths(const Label& label, std::size_t number) {
    for (std::size_t i = 0; i < label.lines.size(); ++i) {
        // A line of no more bytes than that has no more characters.
        const auto most = static_cast<std::size_t>(max_line_characters);
        if (label.lines[i].size() <= most) continue;
        const std::size_t characters = characters_of(label.lines[i]);
        if (characters > most)
            fail(name_of(label, number) + ", line " + std::to_string(i + 1) + ": " +
                 std::to_string(characters) + " characters; a label's line holds at most " +
                 std::to_string(max_line_characters) + "; nothing printed");
    }
}

} // namespace

const Label typical_address{
    {"Margaret Richardson", "1234 Elm Street, Apt 5", "Springfield, IL 62701"}, 0, 0, ""};

LabelFit fit_label(const Label& label, const LabelBox& cell, double cap, const LineBox& line_at_cap,
                   const Measure& measure) {
    const double width = printable_width(cell), height = printable_height(cell);
    // An all-blank label counts as one line, which keeps the division by lines below from dividing
    // by zero.
    const double lines = std::max(block_lines(label), 1);
    double widest = 0; // at the cap
    for (const std::string& text : label.lines)
        if (!text.empty()) widest = std::max(widest, measure.width(text, cap));
    // A hair below the bounds, so the scaled widths stay inside after rounding.
    double fits = height / (lines * line_at_cap.height) * cap;
    // With a cap of 12, a line height of 14 and three lines in a room 144 high, the height allows
    // 41.14; a widest line of 150 in a width of 200 allows 16. The width decides: fits_at is one
    // step under 16, and size stays at 12.
    if (widest > 0) fits = std::min(fits, width / widest * cap);
    fits = step_down(fits * (1 - 1e-9));
    return {std::min(fits, step_down(cap)), fits};
}

std::string label_misfit(const Label& label, const LabelBox& cell, double size, double cap,
                         const LineBox& line_at_cap, const Measure& measure) {
    const double scale = size / cap;
    const double width = printable_width(cell), height = printable_height(cell);
    const int lines = block_lines(label);
    const double tall = line_at_cap.height * scale * lines;
    // Height is tested first, so a label both too tall and too wide is reported as too tall. Blank
    // lines at the end don't count towards it.
    if (tall > height)
        return "its " + std::to_string(lines) + " lines are " + inches_text(tall) +
               " tall; the label holds " + inches_text(height);
    for (std::size_t i = 0; i < label.lines.size(); ++i) {
        if (label.lines[i].empty()) continue;
        const double wide = measure.width(label.lines[i], cap) * scale;
        if (wide > width)
            return "line " + std::to_string(i + 1) + ": " + inches_text(wide) +
                   " wide; the printable width is " + inches_text(width);
    }
    return "";
}

Placement label_placement(const LabelBox& cell, double size, double cap, const LineBox& line_at_cap,
                          VerticalAlign align) {
    const double scale = size / cap;
    return {size,
            left_edge(cell),
            top_edge(cell),
            printable_height(cell),
            line_at_cap.ascent * scale,
            line_at_cap.height * scale,
            align};
}

double merged_label_size(const Label& label, std::size_t number, const LabelBox& cell,
                         std::optional<double> fixed, double cap, double floor,
                         const LineBox& line_at_cap, const Measure& measure) {
    check_line_lengths(label, number);
    const LabelFit fit = fit_label(label, cell, cap, line_at_cap, measure);
    if (fixed) {
        // The cap is the fixed size, so fit.size is it when it fits.
        if (fit.fits_at >= *fixed) return *fixed;
        fail("+fo: at " + size_text(*fixed) + " points " + name_of(label, number) + ", " +
             label_misfit(label, cell, *fixed, cap, line_at_cap, measure) + "; " +
             (fit.fits_at >= min_font_size
                  ? size_text(fit.fits_at) + " points is the largest size that fits it"
                  : "no size fits it") +
             "; nothing printed");
    }
    if (fit.size >= floor) return fit.size;
    fail(name_of(label, number) + ", " +
         label_misfit(label, cell, floor, cap, line_at_cap, measure) + ", even at " +
         size_text(floor) + " points, the least size (--min-size); nothing printed");
}
