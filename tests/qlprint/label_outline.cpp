/*
 * Decides whether a rectangle of text stands where it may on a label, and gives back an empty
 * string or the first reason it does not, with both rectangles' coordinates. The checks go from
 * the page to the cell to the outline, so text that is wrong in several ways is reported for the
 * widest one.
 */
#include "tests/qlprint/label_outline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double slack = 0.01; // points: rounding in published figures and pdftotext's

} // namespace

std::string misplaced(const Area& text, const LabelOutline& label, const Area& cell) {
    char where[160];
    std::snprintf(where, sizeof where, " (text %.2f,%.2f-%.2f,%.2f; cell %.2f,%.2f-%.2f,%.2f)",
                  text.left, text.top, text.right, text.bottom, cell.left, cell.top, cell.right,
                  cell.bottom);
    if (text.left < -slack || text.top < -slack || text.right > label.page_width + slack ||
        text.bottom > label.page_height + slack)
        return std::string("off the page") + where;
    if (text.left < cell.left - slack || text.top < cell.top - slack ||
        text.right > cell.right + slack || text.bottom > cell.bottom + slack)
        return std::string("outside the cell") + where;
    const double width = cell.right - cell.left, height = cell.bottom - cell.top;
    const double cx = cell.left + width / 2, cy = cell.top + height / 2;
    // The ellipse, the cut disc and the rounded rectangle are convex, so text with all four
    // corners inside is inside as a whole.
    for (const double x : {text.left, text.right})
        for (const double y : {text.top, text.bottom}) {
            if (label.outline == Outline::round || label.outline == Outline::ellipse) {
                const double a = width / 2 - label.margin, b = height / 2 - label.margin;
                // This sum is a ratio, 1 on the ellipse itself, so it has its own small tolerance
                // instead of slack, which is in points.
                if (std::pow((x - cx) / a, 2) + std::pow((y - cy) / b, 2) > 1 + 1e-4)
                    return std::string("outside the shape less its margin") + where;
            }
            if (label.outline == Outline::cd &&
                (std::hypot(x - cx, y - cy) > label.disc - label.margin + slack ||
                 std::abs(x - cx) > width / 2 - label.margin + slack))
                return std::string("outside the disc less its margin") + where;
            if (label.outline == Outline::rectangle && label.corner > 0) {
                // Past a rounded corner: outside the circle that rounds it.
                const double r = std::min({label.corner, width / 2, height / 2});
                // Zero along the straight part of the side. With a width of 100 and r of 10, an x
                // 45 from the centre gives 45 - 40 = 5.
                const double dx = std::max(0.0, std::abs(x - cx) - (width / 2 - r));
                const double dy = std::max(0.0, std::abs(y - cy) - (height / 2 - r));
                if (std::hypot(dx, dy) > r + slack)
                    return std::string("past a rounded corner") + where;
            }
        }
    if (label.outline == Outline::cd) {
        // The text's point nearest the centre.
        const double nx = std::clamp(cx, text.left, text.right);
        const double ny = std::clamp(cy, text.top, text.bottom);
        // The corner checks cannot see this: text may lie across the hole with all its corners on
        // the disc. Text over the centre clamps to the centre itself, at distance 0.
        if (std::hypot(nx - cx, ny - cy) < label.hole + label.margin - slack)
            return std::string("on the hole or its margin") + where;
    }
    return "";
}
