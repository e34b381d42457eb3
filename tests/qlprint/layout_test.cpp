// Fitting with made-up metrics, where the right size is known exactly: a
// character is half the size wide, a line 1.25 times the size high.
#include <gtest/gtest.h>

#include "qlprint/layout.h"

namespace {

// Both formulas grow in step with the size, so the largest size that fits can be worked out by
// hand: n characters fit w points up to 2w / n, and n lines fit h points up to h / (1.25n). The
// width counts bytes, so the texts measured here stay ASCII. The line box's second value is what
// the first baseline adds to the top margin.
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
        job.labels.push_back(Label{lines, 1, 6.48});
    return job;
}

// With both margins on, 4.5 points go at the top and at the bottom, which leaves 63 of 72. The 18
// points count on both sides: 288 - 2 * 18 = 252.
Options label_options(bool margins) {
    Options options;
    options.top_margin = options.bottom_margin = margins;
    options.left_margin = 18; // 252 points printable on a 288 point page
    return options;
}

TEST(QlprintLayout, TheHeightDecidesForShortLines) {
    Reports reports;
    const Job job = job_of({{"a", "b", "c"}, {"d", "", "f"}});
    const Placement with = place_labels(job, label_options(true), {}, fake_measure(), reports);
    // Three lines in 63 points.
    EXPECT_NEAR(with.size, 63 / 3.75, size_step);
    // The nearness check alone would accept a size slightly over 16.8, at which three lines are
    // taller than 63 points.
    EXPECT_LE(with.size, 63 / 3.75);
    EXPECT_DOUBLE_EQ(with.x, 18);
    EXPECT_DOUBLE_EQ(with.first_baseline, 4.5 + with.size);
    EXPECT_DOUBLE_EQ(baseline_of(with, 2), with.first_baseline + 2 * 1.25 * with.size);

    const Placement without = place_labels(job, label_options(false), {}, fake_measure(), reports);
    EXPECT_NEAR(without.size, 72 / 3.75, size_step);
    EXPECT_DOUBLE_EQ(without.first_baseline, without.size);
    EXPECT_TRUE(reports.lines.empty());
}

TEST(QlprintLayout, TheWidestLineOfAnyLabelDecidesForAll) {
    Reports reports;
    // 42 characters at 252 points: 12 points at most.
    const Job job = job_of({{"a", "b", "c"}, {"", std::string(42, 'x'), ""}, {"short"}});
    // By height, three lines would allow 16.8 points; 252 / (0.5 * 42) is less, so the width
    // decides.
    const Placement placement = place_labels(job, label_options(true), {}, fake_measure(), reports);
    EXPECT_NEAR(placement.size, 12, size_step);
    EXPECT_LE(placement.size * 0.5 * 42, 252);
    EXPECT_TRUE(reports.lines.empty());
}

TEST(QlprintLayout, AShortLastLabelDoesNotMakeTheOthersLarger) {
    Reports reports;
    // Alone, the one-line label could go to 72 / 1.25 = 57.6 points; the size shared by the job
    // stays at the 19.2 that three lines allow.
    const Placement placement = place_labels(job_of({{"a", "b", "c"}, {"x"}}), label_options(false),
                                             {}, fake_measure(), reports);
    EXPECT_NEAR(placement.size, 72 / 3.75, size_step);
}

TEST(QlprintLayout, AGivenSizeIsKeptAndMisfitsReported) {
    Reports reports;
    const Job job =
        job_of({{"fits", std::string(40, 'w'), "ok"}, {"a", "b", std::string(30, 'z')}});
    // 14 points: lines 17.5 high, 52.5 for three (fits 63); 36 characters fit.
    const Placement small = place_labels(job, label_options(true), 14.0, fake_measure(), reports);
    EXPECT_DOUBLE_EQ(small.size, 14);
    // The 40 characters take 280 points, which is 3.89 in; the 30 take 210 and fit. ASSERT,
    // because the next line indexes the list.
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_EQ(reports.lines[0], "label 1, line 2: 3.89 in wide; the printable width is 3.50 in");

    // 24 points: every label too tall, the long lines too wide.
    reports.lines.clear();
    const Placement large = place_labels(job, label_options(true), 24.0, fake_measure(), reports);
    EXPECT_DOUBLE_EQ(large.size, 24);
    // Reports go label by label, the height before the width: 3 * 30 = 90 points is 1.25 in, and
    // 40 * 12 = 480 points is 6.67 in.
    EXPECT_EQ(reports.lines, (std::vector<std::string>{
                                 "label 1: its 3 lines are 1.25 in tall; the page holds 0.88 in",
                                 "label 1, line 2: 6.67 in wide; the printable width is 3.50 in",
                                 "label 2: its 3 lines are 1.25 in tall; the page holds 0.88 in",
                                 "label 2, line 3: 5.00 in wide; the printable width is 3.50 in",
                             }));
}

TEST(QlprintLayout, BelowTheLeastSizeTheRestIsReported) {
    Reports reports;
    const Placement placement = place_labels(job_of({{std::string(1000, 'm')}}),
                                             label_options(true), {}, fake_measure(), reports);
    // 1000 characters would need 252 / 500, about 0.5 points; the automatic size stops at the
    // minimum instead and the misfit is reported.
    EXPECT_DOUBLE_EQ(placement.size, min_font_size);
    ASSERT_EQ(reports.lines.size(), 2u);
    EXPECT_NE(reports.lines[0].find("not all lines fit"), std::string::npos);
    EXPECT_NE(reports.lines[1].find("label 1, line 1"), std::string::npos);
}

TEST(QlprintLayout, RoundingInTheEngineIsCaughtByMeasuring) {
    // Widths a hair over proportional: the scaled guess does not fit, the
    // measured check steps it down.
    Measure measure = fake_measure();
    measure.width = [](const std::string& text, double size) {
        return 0.5 * size * static_cast<double>(text.size()) + (size < 12.5 ? 0.0 : 0.01);
    };
    Reports reports;
    const Placement placement =
        place_labels(job_of({{std::string(40, 'x')}}), label_options(true), {}, measure, reports);
    EXPECT_LE(measure.width(std::string(40, 'x'), placement.size), 252);
    // A lower bound as well, so that stepping down far more than needed fails too.
    EXPECT_GT(placement.size, 12.5 * 0.99);
    EXPECT_TRUE(reports.lines.empty());
}

} // namespace
