// Fitting with made-up metrics, where the right size is known exactly: a
// character is half the size wide, a line 1.25 times the size high.
#include <gtest/gtest.h>

#include "qlprint/diagnostics.h"
#include "qlprint/layout/layout.h"

namespace {

Measure fake_measure() {
    Measure measure;
    measure.width = [](const std::string& text, double size) {
        return 0.5 * size * static_cast<double>(text.size());
    };
    measure.line = [](double size) { return LineBox{1.25 * size, size}; };
    return measure;
}

Job job_of(const std::vector<std::vector<std::string>>& labels) {
    Job job;
    for (const auto& lines : labels)
        job.labels.push_back(Label{lines, 1, 6.48, ""});
    return job;
}

LabelBox label_options(bool margins) {
    LabelBox box;
    box.top_margin = box.bottom_margin = margins ? edge_margin : 0;
    box.side_margin = 18; // 252 points printable on a 288 point page
    return box;
}

// What place_labels fails with, or empty.
std::string failure_of(const Job& job, const LabelBox& options, std::optional<double> size,
                       const Measure& measure) {
    try {
        place_labels(job, options, size, measure);
    } catch (const Failure& failure) {
        return failure.message;
    }
    return "";
}

TEST(QlprintLayout, TheHeightDecidesForShortLines) {
    const Job job = job_of({{"a", "b", "c"}, {"d", "", "f"}});
    const Placement with = place_labels(job, label_options(true), {}, fake_measure());
    // Three lines in 63 points.
    EXPECT_NEAR(with.size, 63 / 3.75, size_step);
    EXPECT_LE(with.size, 63 / 3.75);
    EXPECT_DOUBLE_EQ(with.x, 18);
    const Label& first = job.labels[0];
    EXPECT_DOUBLE_EQ(baseline_of(with, first, 0), 4.5 + with.size);
    EXPECT_DOUBLE_EQ(baseline_of(with, first, 2), 4.5 + with.size + 2 * 1.25 * with.size);

    const Placement without = place_labels(job, label_options(false), {}, fake_measure());
    EXPECT_NEAR(without.size, 72 / 3.75, size_step);
    EXPECT_DOUBLE_EQ(baseline_of(without, first, 0), without.size);
}

TEST(QlprintLayout, TheWidestLineOfAnyLabelDecidesForAll) {
    // 42 characters at 252 points: 12 points at most.
    const Job job = job_of({{"a", "b", "c"}, {"", std::string(42, 'x'), ""}, {"short"}});
    const Placement placement = place_labels(job, label_options(true), {}, fake_measure());
    EXPECT_NEAR(placement.size, 12, size_step);
    EXPECT_LE(placement.size * 0.5 * 42, 252);
}

TEST(QlprintLayout, AShortLastLabelDoesNotMakeTheOthersLarger) {
    const Placement placement =
        place_labels(job_of({{"a", "b", "c"}, {"x"}}), label_options(false), {}, fake_measure());
    EXPECT_NEAR(placement.size, 72 / 3.75, size_step);
}

// A fixed size that runs a label outside its room fails, naming the first
// label that does not fit and the largest size that does.
TEST(QlprintLayout, AGivenSizeThatDoesNotFitFails) {
    const Job job =
        job_of({{"fits", "ok", "ok"}, {"a", std::string(40, 'w'), "ok"}, {"x", "y", "z"}});
    const struct {
        double size;
        std::string message; // empty: it fits
    } cases[] = {
        // 12.6 points: 40 characters are 252 points, three lines 47.25; the
        // size said is rounded down, so it fits too.
        {12.6, ""},
        {14, "+fo: at 14.0 points label 2, line 2: 3.89 in wide; the printable width is 3.50 in; "
             "12.5 points is the largest size that fits; nothing printed"},
        // 24 points: every label too tall, label 1 first.
        {24, "+fo: at 24.0 points label 1: its 3 lines are 1.25 in tall; the label holds 0.88 in; "
             "12.5 points is the largest size that fits; nothing printed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of(job, label_options(true), c.size, fake_measure()), c.message)
            << c.size;
        if (c.message.empty()) {
            EXPECT_DOUBLE_EQ(place_labels(job, label_options(true), c.size, fake_measure()).size,
                             c.size);
        }
    }
}

// The automatic size never runs a label over its edges: a line too long
// for even the least size fails.
TEST(QlprintLayout, BelowTheLeastSizeNothingIsPrinted) {
    EXPECT_EQ(
        failure_of(job_of({{std::string(1000, 'm')}}), label_options(true), {}, fake_measure()),
        "label 1, line 1: 6.94 in wide; the printable width is 3.50 in, even at 1.0 point; "
        "nothing printed");
}

TEST(QlprintLayout, RoundingInTheEngineIsCaughtByMeasuring) {
    // Widths a hair over proportional: the scaled guess does not fit, the
    // measured check steps it down.
    Measure measure = fake_measure();
    measure.width = [](const std::string& text, double size) {
        return 0.5 * size * static_cast<double>(text.size()) + (size < 12.5 ? 0.0 : 0.01);
    };
    const Placement placement =
        place_labels(job_of({{std::string(40, 'x')}}), label_options(true), {}, measure);
    EXPECT_LE(measure.width(std::string(40, 'x'), placement.size), 252);
    EXPECT_GT(placement.size, 12.5 * 0.99);
}

// The text block (up to its last line that is not blank) at the top,
// centre or bottom of the room between the margins: 63 points at 10
// points a line of 12.5.
TEST(QlprintLayout, TheBlockSitsAtTheTopCentreOrBottom) {
    const struct {
        VerticalAlign align;
        std::vector<std::string> lines;
        double first_top; // the first line's top
    } cases[] = {
        {VerticalAlign::top, {"a", "b", "c"}, 4.5},
        {VerticalAlign::top, {"a"}, 4.5},
        {VerticalAlign::centre, {"a", "b", "c"}, 4.5 + (63 - 37.5) / 2},
        {VerticalAlign::centre, {"a", "", ""}, 4.5 + (63 - 12.5) / 2},
        {VerticalAlign::centre, {"", "b", ""}, 4.5 + (63 - 25) / 2},
        {VerticalAlign::bottom, {"a", "", "c"}, 4.5 + 63 - 37.5},
        {VerticalAlign::bottom, {"a", "b", ""}, 4.5 + 63 - 25},
    };
    for (const auto& c : cases) {
        const Job job = job_of({c.lines});
        const Placement placement =
            place_labels(job, label_options(true), 10.0, fake_measure(), c.align);
        EXPECT_DOUBLE_EQ(baseline_of(placement, job.labels[0], 0) - 10, c.first_top)
            << static_cast<int>(c.align) << " " << c.lines.size();
        EXPECT_DOUBLE_EQ(baseline_of(placement, job.labels[0], 1) -
                             baseline_of(placement, job.labels[0], 0),
                         12.5);
    }
}

} // namespace
