// A merged label's own size, with made-up metrics: every character is half
// the size wide and a line 1.25 sizes tall, so each case's size is known.
#include <gtest/gtest.h>

#include "qlprint/diagnostics.h"
#include "qlprint/layout/label_fit.h"

namespace {

Measure half_width() {
    Measure measure;
    measure.width = [](const std::string& text, double size) {
        return 0.5 * size * static_cast<double>(text.size());
    };
    measure.line = [](double size) { return LineBox{1.25 * size, size}; };
    return measure;
}

// A cell 100 points wide and 50 tall inside its margins.
LabelBox cell() {
    LabelBox box;
    box.width = 120;
    box.side_margin = 10;
    box.length = 50;
    box.top_margin = box.bottom_margin = 0;
    return box;
}

Label label(std::vector<std::string> lines, std::string source = "record 1 (line 2)") {
    return Label{std::move(lines), 0, 0, std::move(source)};
}

std::string failure_of(const Label& l, std::optional<double> fixed, double cap, double floor) {
    try {
        merged_label_size(l, 0, cell(), fixed, cap, floor, LineBox{1.25 * cap, cap}, half_width());
    } catch (const Failure& failure) {
        return failure.message;
    }
    return "";
}

TEST(QlprintLabelFit, EachLabelTakesTheLargestSizeUpToTheCap) {
    const Measure measure = half_width();
    const double cap = 12;
    const LineBox at_cap{15, 12};
    const struct {
        const char* what;
        std::vector<std::string> lines;
        double size;
    } cases[] = {
        {"short lines: the cap", {"Ann", "Oslo"}, 12},
        {"a wide line: 100 / (0.5 * 25)", {std::string(25, 'x'), "Oslo"}, 8},
        {"five lines: 50 / (5 * 1.25)", {"a", "b", "c", "d", "e"}, 8},
        {"blank lines at the end do not count", {"a", "b", "c", "", ""}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LabelFit fit = fit_label(label(c.lines), cell(), cap, at_cap, measure);
        EXPECT_NEAR(fit.size, c.size, 2 * size_step);
        EXPECT_LE(fit.size, c.size);
        const double size =
            merged_label_size(label(c.lines), 0, cell(), std::nullopt, cap, 6, at_cap, measure);
        EXPECT_EQ(size, fit.size);
        EXPECT_EQ(label_misfit(label(c.lines), cell(), size, cap, at_cap, measure), "");
    }
    // Beyond the cap one line would have 50 / 1.25 = 40 points.
    EXPECT_NEAR(fit_label(label({"Ann"}), cell(), cap, at_cap, measure).fits_at, 40, 2 * size_step);
    // The line box scales with the size, as the glyphs do.
    const Placement placement = label_placement(cell(), 6, cap, at_cap, VerticalAlign::centre);
    EXPECT_EQ(placement.line_height, 7.5);
    EXPECT_EQ(placement.ascent, 6);
    EXPECT_EQ(placement.x, 10);
    EXPECT_EQ(placement.room, 50);
    // On a shaped label (a round one) the lines start where its room does,
    // not at the side margin: the room's width is what they were fitted to.
    LabelBox round = cell();
    round.room = Cell{30, 12, 60, 26};
    const Placement inside = label_placement(round, 6, cap, at_cap, VerticalAlign::top);
    EXPECT_EQ(inside.x, 30);
    EXPECT_EQ(inside.top, 12);
    EXPECT_EQ(inside.room, 26);
}

TEST(QlprintLabelFit, BelowTheFloorOrOverAFixedSizeFailsNamingTheRecord) {
    const Label wide = label({"Ann", std::string(40, 'x')});
    // 100 / (0.5 * 40) = 5 points: under a floor of 6, over one of 4.
    EXPECT_EQ(failure_of(wide, std::nullopt, 12, 6),
              "record 1 (line 2), line 2: 1.67 in wide; the printable width is 1.39 in, even at "
              "6.0 points, the least size (--min-size); nothing printed");
    EXPECT_EQ(failure_of(wide, std::nullopt, 12, 4), "");
    EXPECT_EQ(failure_of(label({"a", "b", "c", "d", "e", "f", "g", "h"}, ""), std::nullopt, 12, 6),
              "label 1, its 8 lines are 0.83 in tall; the label holds 0.69 in, even at 6.0 "
              "points, the least size (--min-size); nothing printed");
    EXPECT_EQ(failure_of(wide, 10.0, 10, 6),
              "+fo: at 10.0 points record 1 (line 2), line 2: 2.78 in wide; the printable width "
              "is 1.39 in; 4.9 points is the largest size that fits it; nothing printed");
    EXPECT_EQ(failure_of(label({"Ann"}), 10.0, 10, 6), "");
}

TEST(QlprintLabelFit, ALineLongerThanAnyLabelHoldsFailsBeforeItIsMeasured) {
    // Characters, not bytes: "é" is two bytes.
    const std::string accented = [] {
        std::string text;
        for (int i = 0; i < 1000; ++i)
            text += "\xc3\xa9";
        return text;
    }();
    const struct {
        std::string line;
        std::optional<double> fixed;
        const char* failure;
    } cases[] = {
        {std::string(1001, 'x'), std::nullopt,
         "record 1 (line 2), line 2: 1001 characters; a label's line holds at most 1000; nothing "
         "printed"},
        {std::string(400'000, 'x'), 10.0,
         "record 1 (line 2), line 2: 400000 characters; a label's line holds at most 1000; "
         "nothing printed"},
        {accented + "x", std::nullopt,
         "record 1 (line 2), line 2: 1001 characters; a label's line holds at most 1000; nothing "
         "printed"},
        {accented, std::nullopt, nullptr}, // 2,000 bytes: measured, and too wide at the floor
    };
    for (const auto& c : cases) {
        int measured = 0;
        Measure counting = half_width();
        counting.width = [&measured](const std::string& text, double size) {
            ++measured;
            return 0.5 * size * static_cast<double>(text.size());
        };
        std::string failure;
        try {
            merged_label_size(label({"Ann", c.line}), 0, cell(), c.fixed, 12, 6, LineBox{15, 12},
                              counting);
        } catch (const Failure& thrown) {
            failure = thrown.message;
        }
        if (c.failure) {
            EXPECT_EQ(failure, c.failure) << c.line.size() << " bytes";
            EXPECT_EQ(measured, 0) << c.line.size() << " bytes: measured all the same";
        } else {
            EXPECT_GT(measured, 0);
            EXPECT_NE(failure.find("wide"), std::string::npos) << failure;
        }
    }
}

} // namespace
