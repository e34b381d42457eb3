/*
 * Finds one font size for a whole job and works out where its lines and labels land. place_labels
 * takes the size given, or has fitting_size derive one from the page height and the widest line
 * and then step down until the measured lines fit. cell_options makes one label of a sheet look
 * like a page, so the same printable width and height serve roll and sheet. label_spot turns a
 * label's number into its page and corner.
 */
#include "qlprint/layout.h"

#include "qlprint/length.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "qlprint/length.h"

namespace {

// Each distinct text's width at one size, measured once: the labels of
// one job mostly repeat the same address.
struct Widths {
    // Held by reference, so the Measure must outlive this object.
    const Measure& measure;
    double size;
    // Valid for the one size above. fitting_size also walks it as the list of distinct lines that
    // are not empty.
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

// Reports every line and label that does not fit at size.
void report_misfits(const Job& job, const Options& options, double size, const Measure& measure,
                    Reports& reports) {
    const double width = printable_width(options), height = printable_height(options);
    const double line_height = measure.line(size).height;
    Widths widths{measure, size, {}};
    for (std::size_t k = 0; k < job.labels.size(); ++k) {
        const Label& label = job.labels[k];
        const std::string name = "label " + std::to_string(k + 1);
        // Empty lines count towards the height, though they are skipped for the width below.
        const double tall = line_height * static_cast<double>(label.lines.size());
        if (tall > height)
            report(reports, name + ": its " + std::to_string(label.lines.size()) + " lines are " +
                                inches_text(tall) + " tall; the page holds " + inches_text(height));
        for (std::size_t i = 0; i < label.lines.size(); ++i) {
            if (label.lines[i].empty()) continue;
            const double wide = widths.of(label.lines[i]);
            if (wide > width)
                report(reports, name + ", line " + std::to_string(i + 1) + ": " +
                                    inches_text(wide) + " wide; the printable width is " +
                                    inches_text(width));
        }
    }
}

double step_down(double size) {
    // The step is a power of two, so results are exact multiples of it: 10.3 is 10547.2 steps and
    // becomes 10547 / 1024, about 10.2998.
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
    // At least 1, so labels without any lines do not cause a division by zero.
    const double lines = static_cast<double>(std::max<std::size_t>(most_lines(job), 1));
    // With a height of 72, 4 lines and a line height of 120 at the reference size, this is 72 /
    // 480 * 100 = 15 points.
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
        // Only lines whose scaled width passes 98 percent of the page are measured again. At
        // tallest the stored width is already the measured one and is used as it is.
        for (auto it = widths.known.begin(); fits && it != widths.known.end(); ++it)
            if (it->second / tallest * size > 0.98 * width)
                fits =
                    size == tallest ? it->second <= width : measure.width(it->first, size) <= width;
        if (fits) return size;
        size = step_down(size * 0.999);
    }
    // 0 lies below min_font_size, which is how place_labels sees that nothing fitted.
    return 0;
}

} // namespace

double baseline_of(const Placement& placement, int line) {
    return placement.first_baseline + placement.line_height * line;
}

Placement place_labels(const Job& job, const Options& options, std::optional<double> fixed_size,
                       const Measure& measure, Reports& reports) {
    double size = 0;
    if (fixed_size) {
        size = *fixed_size;
        // A given size is kept even when lines do not fit; the misfits are only reported.
        report_misfits(job, options, size, measure, reports);
    } else if (!job.labels.empty()) {
        size = fitting_size(job, options, measure);
        if (size < min_font_size) {
            size = min_font_size;
            report(reports, "not all lines fit even at " + std::to_string(int(min_font_size)) +
                                " point; printed at that size");
            report_misfits(job, options, size, measure, reports);
        }
    } else {
        // Without labels there is nothing to fit, but the measuring below still needs a valid
        // size.
        size = min_font_size;
    }
    const LineBox line = measure.line(size);
    // Text stands on its baseline, so the first one lies an ascent below the top margin.
    return {size, options.left_margin, top_edge(options) + line.ascent, line.height};
}

Options cell_options(const Options& options, const Stock& stock, Reports& reports) {
    if (!is_sheet(stock)) {
        check_room(options);
        return options;
    }
    // A copy, so the margins and other options carry over and only the page size is replaced.
    Options cell = options;
    cell.page_width = stock.label_width;
    cell.page_length = stock.label_height;
    // A size the user did not give, or one equal to the cell's, is replaced without a notice.
    const bool width_differs = options.page_width_given && options.page_width != cell.page_width;
    const bool length_differs =
        options.page_length_given && options.page_length != cell.page_length;
    if (width_differs || length_differs)
        notice(reports, std::string(width_differs && length_differs ? "+pw and +pl are"
                                    : width_differs                 ? "+pw is"
                                                                    : "+pl is") +
                            " ignored on " + stock.name + ": its labels are " +
                            inches_text(stock.label_width) + " x " +
                            inches_text(stock.label_height));
    // Tested on the cell, not the page asked for, since the margins apply inside it; exactly zero
    // room fails too.
    if (printable_width(cell) <= 0)
        fail("+lm: a left margin of " + inches_text(cell.left_margin) + " leaves no room on " +
             stock.name + "'s labels, " + inches_text(cell.page_width) + " wide");
    if (printable_height(cell) <= 0)
        fail(stock.name + "'s labels, " + inches_text(cell.page_length) +
             " high, leave no room between the margins (-tm, -bm turn them off)");
    return cell;
}

PageSize page_size(const Options& options, const Stock& stock) {
    if (!is_sheet(stock)) return {options.page_width, options.page_length};
    return {stock.page_width, stock.page_height};
}

LabelSpot label_spot(const Settings& settings, int label) {
    if (!is_sheet(settings.stock)) return {label, settings.x_offset, settings.y_offset};
    const int per_sheet = labels_per_sheet(settings.stock);
    // start counts from 1 and label from 0. With start 3 and 10 labels a sheet, label 9 has index
    // 11: page 1, cell 1, the second cell of the second sheet.
    const int index = settings.start - 1 + label;
    const Cell cell = cell_of(settings.stock, index % per_sheet);
    return {index / per_sheet, cell.x + settings.x_offset, cell.y + settings.y_offset};
}
