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
std::string first_misfit(const Job& job, const Options& options, double size,
                         const Measure& measure) {
    const double width = printable_width(options), height = printable_height(options);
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

// A size for a message, never more than size: "12.3".
std::string size_text(double size) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::floor(size * 10) / 10);
    return text;
}

double step_down(double size) {
    return std::floor(size / size_step) * size_step;
}

// The largest size at which everything fits, or 0 when even the least
// size does not do.
double fitting_size(const Job& job, const Options& options, const Measure& measure) {
    const double width = printable_width(options), height = printable_height(options);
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

} // namespace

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

Placement place_labels(const Job& job, const Options& options, std::optional<double> fixed_size,
                       const Measure& measure, VerticalAlign align) {
    double size = 0;
    if (fixed_size) {
        size = *fixed_size;
        const std::string misfit = first_misfit(job, options, size, measure);
        if (!misfit.empty()) {
            const double fits = fitting_size(job, options, measure);
            fail("+fo: at " + size_text(size) + " points " + misfit + "; " +
                 (fits >= min_font_size ? size_text(fits) + " points is the largest size that fits"
                                        : "no size fits") +
                 "; nothing printed");
        }
    } else if (!job.labels.empty()) {
        size = fitting_size(job, options, measure);
        if (size < min_font_size)
            fail(first_misfit(job, options, min_font_size, measure) + ", even at " +
                 size_text(min_font_size) + " point; nothing printed");
    } else {
        size = min_font_size;
    }
    const LineBox line = measure.line(size);
    return {size,
            left_edge(options),
            top_edge(options),
            printable_height(options),
            line.ascent,
            line.height,
            align};
}

Options cell_options(const Options& options, const Stock& stock, Reports& reports) {
    if (stock.page_from_options) {
        check_room(options);
        return options;
    }
    // The cell is the page, with qlprint's own margins: what the print
    // command says of the roll's page (+pl 1i +lm .5i -tm -bm) gives way
    // to the stock without a word, and only a choice of the user's own
    // that is lost is named.
    Options cell = options;
    cell.page_width = stock.label_width;
    cell.page_length = stock.label_height;
    cell.left_margin = stock_side_margin(stock);
    cell.end_margin = stock_end_margin(stock);
    cell.top_margin = cell.bottom_margin = true;
    std::vector<std::string> ignored;
    if (options.page_width_given && options.page_width != cell.page_width) ignored.push_back("+pw");
    if (options.page_length_given && options.page_length != print_command_page_length &&
        options.page_length != cell.page_length)
        ignored.push_back("+pl");
    if (options.left_margin_given && options.left_margin != print_command_left_margin &&
        options.left_margin != cell.left_margin)
        ignored.push_back("+lm");
    if (!ignored.empty()) {
        std::string names;
        for (std::size_t i = 0; i < ignored.size(); ++i)
            names += (i == 0 ? "" : i + 1 == ignored.size() ? " and " : ", ") + ignored[i];
        notice(reports, names + (ignored.size() > 1 ? " are" : " is") + " ignored on " +
                            stock.name + ": its labels are " + inches_text(stock.label_width) +
                            " x " + inches_text(stock.label_height) + ", with margins of " +
                            inches_text(cell.left_margin) + " at the sides");
    }
    if (is_continuous(stock)) {
        // The label is as long as its lines: they may take all the roll's
        // longest label holds.
        cell.page_length = stock.max_length;
    } else if (stock.shape != Shape::rectangle) {
        cell.room = shaped_room(stock);
    } else if (stock.corner_radius > 0) {
        // A corner rounder than the margins: the lines move in from the
        // top and bottom until the room's corners are inside the curve.
        const double r =
            std::min(stock.corner_radius, std::min(cell.page_width, cell.page_length) / 2);
        const double x = cell.left_margin, y = top_edge(cell);
        if (x < r && y < r) {
            const double inside = r - std::sqrt(r * r - (r - x) * (r - x));
            if (inside > y)
                cell.room = Cell{x, inside, cell.page_width - 2 * x, cell.page_length - 2 * inside};
        }
    }
    if (printable_width(cell) <= 0 || printable_height(cell) <= 0)
        fail(stock.name + "'s labels, " + inches_text(cell.page_width) + " x " +
             inches_text(cell.page_length) + ", leave no room inside their margins");
    return cell;
}

double label_length(const Placement& placement, const Label& label, const Options& cell,
                    const Stock& stock) {
    const double lines = placement.line_height * block_lines(label);
    const double margins = cell.page_length - printable_height(cell);
    return std::clamp(lines + margins, std::max(stock.min_length, margins), stock.max_length);
}

OffPage off_page(const Settings& settings, const Options& cell, int labels) {
    const bool sheet = !settings.stock.page_from_options;
    PageSize page = page_size(cell, settings.stock);
    // A continuous roll's page is as long as its label.
    if (is_continuous(settings.stock)) page.height = max_length_points * 2;
    // The offsets are the same on every sheet: the cells of the first
    // sheet that the job uses are all there is to check.
    const int per_sheet = labels_per_sheet(settings.stock);
    const int checked = sheet ? std::min(labels, per_sheet) : std::min(labels, 1);
    // A rounding hair over the edge is the published layout's, not a fault.
    const double slack = 0.01 + stock_overhang(settings.stock);
    for (int label = 0; label < checked; ++label) {
        const LabelSpot spot = label_spot(settings, label);
        // On the roll the page is the label: what must stay on it is the
        // room inside the margins that the lines are printed in.
        const double left = spot.x + (sheet ? 0 : cell.left_margin);
        const double top = spot.y + (sheet ? 0 : top_edge(cell));
        const double right = left + (sheet ? cell.page_width : printable_width(cell));
        const double bottom = top + (sheet ? cell.page_length : printable_height(cell));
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

PageSize page_size(const Options& options, const Stock& stock) {
    if (is_continuous(stock))
        return {stock.page_width, std::max(stock.label_height, stock.min_length)};
    if (!is_sheet(stock)) return {options.page_width, options.page_length};
    return {stock.page_width, stock.page_height};
}

LabelSpot label_spot(const Settings& settings, int label) {
    if (!is_sheet(settings.stock)) return {label, settings.x_offset, settings.y_offset};
    const int per_sheet = labels_per_sheet(settings.stock);
    const int index = settings.start - 1 + label;
    const Cell cell = cell_of(settings.stock, index % per_sheet);
    return {index / per_sheet, cell.x + settings.x_offset, cell.y + settings.y_offset};
}
