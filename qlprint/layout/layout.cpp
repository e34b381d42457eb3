#include "qlprint/layout/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "qlprint/length.h"

namespace {

// Each distinct text's width at one size, measured once: the labels of
// one job mostly repeat the same address.
struct Widths {
    const Measure& measure;
    double size;
    std::unordered_map<std::string, double> known;

    double of(const std::string& text) {
        auto found = known.find(text);
        if (found == known.end()) found = known.emplace(text, measure.width(text, size)).first;
        return found->second;
    }
};

std::size_t most_lines(const Job& job) {
    std::size_t most = 0;
    for (const Label& label : job.labels)
        most = std::max(most, label.lines.size());
    return most;
}

// The first label (in job order) or line of it that does not fit at size,
// said for a message; empty when everything fits.
std::string first_misfit(const Job& job, const LabelBox& box, double size, const Measure& measure) {
    const double width = printable_width(box), height = printable_height(box);
    const double line_height = measure.line(size).height;
    Widths widths{measure, size, {}};
    for (std::size_t k = 0; k < job.labels.size(); ++k) {
        const Label& label = job.labels[k];
        const std::string name = "label " + std::to_string(k + 1);
        const double tall = line_height * static_cast<double>(label.lines.size());
        if (tall > height)
            return name + ": its " + std::to_string(label.lines.size()) + " lines are " +
                   inches_text(tall) + " tall; the label holds " + inches_text(height);
        for (std::size_t i = 0; i < label.lines.size(); ++i) {
            if (label.lines[i].empty()) continue;
            const double wide = widths.of(label.lines[i]);
            if (wide > width)
                return name + ", line " + std::to_string(i + 1) + ": " + inches_text(wide) +
                       " wide; the printable width is " + inches_text(width);
        }
    }
    return "";
}

// The largest size at which everything fits, or 0 when even the least
// size does not do.
double fitting_size(const Job& job, const LabelBox& box, const Measure& measure) {
    const double width = printable_width(box), height = printable_height(box);
    // Without hinting, metrics grow in proportion to the size. The size the
    // height allows is found from the line height alone; the lines are
    // measured at that size, the one most jobs end up with, and the size
    // scaled down where a line is wider than the page allows.
    constexpr double reference = 100.0;
    const double lines = static_cast<double>(std::max<std::size_t>(most_lines(job), 1));
    const double tallest = step_down(
        std::min(height / (lines * measure.line(reference).height) * reference, max_font_size));
    if (tallest < min_font_size) return 0;
    Widths widths{measure, tallest, {}};
    double widest = 0; // the largest width per point of size
    for (const Label& label : job.labels)
        for (const std::string& text : label.lines)
            if (!text.empty()) widest = std::max(widest, widths.of(text) / tallest);
    double size = widest > 0 ? step_down(std::min(tallest, width / widest)) : tallest;

    // Rounding in the text engine can leave a hair over; step down until
    // the deciding lines fit as measured.
    for (int tries = 0; tries < 64 && size >= min_font_size; ++tries) {
        bool fits = measure.line(size).height * lines <= height;
        for (auto it = widths.known.begin(); fits && it != widths.known.end(); ++it)
            if (it->second / tallest * size > 0.98 * width)
                fits =
                    size == tallest ? it->second <= width : measure.width(it->first, size) <= width;
        if (fits) return size;
        size = step_down(size * 0.999);
    }
    return 0;
}

// A setting's offset for a message: "+yo \"20\" moves it 20.00 in down
// (a number without a unit is read as inches)".
std::string offset_said(const Settings& settings, int axis) {
    const std::optional<Given>& given =
        axis == 0 ? settings.x_offset_given : settings.y_offset_given;
    if (!given) return "";
    const double offset = axis == 0 ? settings.x_offset : settings.y_offset;
    const char* way = axis == 0 ? (offset < 0 ? "left" : "right") : (offset < 0 ? "up" : "down");
    return given->source + " \"" + given->text + "\" moves it " + inches_text(std::abs(offset)) +
           " " + way +
           (has_no_unit(given->text) ? " (a number without a unit is read as inches)" : "");
}

} // namespace

double step_down(double size) {
    return std::floor(size / size_step) * size_step;
}

std::string size_text(double size) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::floor(size * 10) / 10);
    return text;
}

int block_lines(const Label& label) {
    int lines = static_cast<int>(label.lines.size());
    while (lines > 0 && label.lines[static_cast<std::size_t>(lines) - 1].empty())
        --lines;
    return lines;
}

double baseline_of(const Placement& placement, const Label& label, int line) {
    const double spare = placement.room - placement.line_height * block_lines(label);
    const double share = placement.align == VerticalAlign::top      ? 0
                         : placement.align == VerticalAlign::centre ? 0.5
                                                                    : 1;
    return placement.top + spare * share + placement.ascent + placement.line_height * line;
}

Placement place_labels(const Job& job, const LabelBox& box, std::optional<double> fixed_size,
                       const Measure& measure, VerticalAlign align) {
    double size = 0;
    if (fixed_size) {
        size = *fixed_size;
        const std::string misfit = first_misfit(job, box, size, measure);
        if (!misfit.empty()) {
            const double fits = fitting_size(job, box, measure);
            fail("+fo: at " + size_text(size) + " points " + misfit + "; " +
                 (fits >= min_font_size ? size_text(fits) + " points is the largest size that fits"
                                        : "no size fits") +
                 "; nothing printed");
        }
    } else if (!job.labels.empty()) {
        size = fitting_size(job, box, measure);
        if (size < min_font_size)
            fail(first_misfit(job, box, min_font_size, measure) + ", even at " +
                 size_text(min_font_size) + " point; nothing printed");
    } else {
        size = min_font_size;
    }
    const LineBox line = measure.line(size);
    return {size,        left_edge(box), top_edge(box), printable_height(box),
            line.ascent, line.height,    align};
}

double label_length(const Placement& placement, const Label& label, const LabelBox& cell,
                    const Stock& stock) {
    const double lines = placement.line_height * block_lines(label);
    const double margins = cell.length - printable_height(cell);
    return std::clamp(lines + margins, std::max(stock.min_length, margins), stock.max_length);
}

OffPage off_page(const Settings& settings, const LabelBox& cell, int labels) {
    const bool sheet = !settings.stock.page_from_options;
    PageSize page = page_size(cell, settings.stock);
    // A continuous roll's page is as long as its label.
    if (is_continuous(settings.stock)) page.height = max_length_points * 2;
    // The offsets are the same on every sheet: the cells of the first
    // sheet that the job uses are all there is to check.
    const int per_sheet = labels_per_sheet(settings.stock);
    const int checked = sheet ? std::min(labels, per_sheet) : std::min(labels, 1);
    // A rounding hair over the edge is the published layout's, not a fault.
    const double slack = 0.01 + most_over(stock_overhang(settings.stock));
    for (int label = 0; label < checked; ++label) {
        const LabelSpot spot = label_spot(settings, label);
        // On the roll the page is the label: what must stay on it is the
        // room inside the margins that the lines are printed in.
        const double left = spot.x + (sheet ? 0 : cell.side_margin);
        const double top = spot.y + (sheet ? 0 : top_edge(cell));
        const double right = left + (sheet ? cell.width : printable_width(cell));
        const double bottom = top + (sheet ? cell.length : printable_height(cell));
        const struct {
            double by;
            int axis;
            const char* side;
        } sides[] = {
            {-left, 0, "left"},
            {right - page.width, 0, "right"},
            {-top, 1, "top"},
            {bottom - page.height, 1, "bottom"},
        };
        OffPage off;
        for (const auto& side : sides)
            if (side.by > slack && side.by > off.by)
                off = {label, 0, side.by, side.axis, side.side};
        if (off.label >= 0) {
            off.cell = (settings.start - 1 + label) % per_sheet;
            return off;
        }
    }
    return {};
}

PageSize page_size(const LabelBox& cell, const Stock& stock) {
    if (is_continuous(stock))
        return {stock.page_width, std::max(stock.label_height, stock.min_length)};
    if (!has_own_cells(stock)) return {cell.width, cell.length};
    return {stock.page_width, stock.page_height};
}

LabelSpot label_spot(const Settings& settings, int label) {
    if (!has_own_cells(settings.stock)) return {label, settings.x_offset, settings.y_offset};
    const int per_sheet = labels_per_sheet(settings.stock);
    const int index = settings.start - 1 + label;
    const Cell cell = cell_of(settings.stock, index % per_sheet);
    return {index / per_sheet, cell.x + settings.x_offset, cell.y + settings.y_offset};
}

void check_paper(Settings& settings, const LabelBox& cell, int labels) {
    for (;;) {
        const OffPage off = off_page(settings, cell, labels);
        if (off.label < 0) return;
        // A sheet's cell, a die-cut roll's label, or the room inside the
        // margins of the roll's page.
        const Stock& stock = settings.stock;
        const std::string label = "label " + std::to_string(off.label + 1);
        const std::string where =
            one_label_a_page(stock)
                ? label + " would be " + inches_text(off.by) + " off its " + stock.name + " label"
            : has_own_cells(stock)
                ? label + " (cell " + std::to_string(off.cell + 1) + " of " + stock.name +
                      ") would be " + inches_text(off.by) + " off the sheet"
                : label + " (its room inside the margins) would be " + inches_text(off.by) +
                      " off the page";
        const std::string said = where + " at the " + off.side;
        if (drop_offset(settings, off.axis, said)) continue;
        const std::string offset = offset_said(settings, off.axis);
        fail(said + (offset.empty() ? "" : ": " + offset) + "; nothing printed");
    }
}
