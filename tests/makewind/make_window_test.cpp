#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "makewind/make_window.h"
#include "screen/console.h"
#include "screen/memory_backend.h"
#include "screen/snapshot.h"

namespace {

// The arguments of one call, with one-based coordinates of the inside. {9, 15, 14, 65} thus covers
// rows 8 to 15 and columns 14 to 66 with its border. The tables initialize it by position, so the
// order of the members matters.
struct Window {
    int top, left, bottom, right;
    int style = 0, foreground = 0, background = 3;
    int explode = 0, shadow = 0;
    std::string title = "";
};

// Takes the window by non-const reference because make_window clears explode and shadow in the
// caller's variables, and the tests check that.
void paint(Window& w) {
    make_window(w.top, w.left, w.bottom, w.right, w.style, w.foreground, w.background, w.explode,
                w.shadow, w.title);
}

// An inside: rows top..bottom, columns left..right.
struct Inside {
    int top, left, bottom, right;
    bool operator==(const Inside&) const = default;
};

// Lets failure messages and traces show an inside as rows x columns, for example "9-14 x 15-65".
std::ostream& operator<<(std::ostream& out, const Inside& i) {
    return out << i.top << "-" << i.bottom << " x " << i.left << "-" << i.right;
}

// Counts the border too: one cell on each side adds 2 to the height and width, and inclusive
// bounds add 1. A one-cell inside gives 3 * 3 = 9.
int block_cells(const Inside& i) {
    return (i.bottom - i.top + 3) * (i.right - i.left + 3);
}

// The inside of the window painted in `attribute` on `screen`, read back from
// the solid block of those cells; {0, 0, 0, 0} when they form no solid block.
Inside painted_inside(const ScreenMemory& screen, int attribute) {
    // Starts inside out, so the first matching cell sets all four sides.
    Inside box{screen_rows + 1, screen_columns + 1, 0, 0};
    int count = 0;
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_columns; ++c)
            if (screen_cell(screen, r, c)[1] == attribute) {
                ++count;
                box = {std::min(box.top, r), std::min(box.left, c), std::max(box.bottom, r),
                       std::max(box.right, c)};
            }
    // The box spans the border as well, so it shrinks by one on each side. If the number of
    // matching cells equals the area of the box, there are no holes or stray cells. Only
    // attributes are compared; the text in the window does not matter.
    const Inside inside{box.top + 1, box.left + 1, box.bottom - 1, box.right - 1};
    if (count == 0 || count != block_cells(inside)) return {0, 0, 0, 0};
    return inside;
}

// 25 rows of '.', with the given rows' columns from `column` on replaced.
std::string layer_with(const std::vector<std::tuple<int, int, std::string>>& parts) {
    // Parts are applied in order, so a later one overwrites an earlier one. A text must end by
    // column 80, since a longer one would lengthen its row.
    std::vector<std::string> rows(screen_rows, std::string(screen_columns, '.'));
    for (const auto& [row, column, text] : parts)
        rows[row - 1].replace(column - 1, text.size(), text);
    std::string layer;
    for (const std::string& r : rows)
        layer += r + '\n';
    return layer;
}

// Attributes are background * 16 + foreground: 48 is 0 on 3, 79 is 15 on 4 and 0x1E is 14 on 1. 7
// is the untouched screen and 0 the shadow.
const std::map<int, char> legend = {{7, '.'}, {0, 's'}, {48, 'W'}, {79, 'R'}, {0x1E, 'F'}};

struct MakeWindowTest : ::testing::Test {
    void SetUp() override {
        // fresh() comes first so that before holds the prepared state. It sets the same state each
        // time, so before stays valid when a test calls it again.
        fresh();
        before = console.state;
    }
    // A blank screen with colours and a cursor of the caller's own.
    static void fresh() {
        use_memory_backend();
        set_color(14, 1);
        move_cursor(3, 7);
    }
    // Every call leaves the cursor and the colours as they were.
    void TearDown() override {
        const ConsoleState& s = console.state;
        EXPECT_EQ(s.row, before.row);
        EXPECT_EQ(s.column, before.column);
        EXPECT_EQ(s.foreground, before.foreground);
        EXPECT_EQ(s.background, before.background);
        EXPECT_EQ(s.attribute, before.attribute);
        EXPECT_EQ(s.cursor_visible, before.cursor_visible);
        EXPECT_EQ(s.cursor_start, before.cursor_start);
        EXPECT_EQ(s.cursor_stop, before.cursor_stop);
    }
    ConsoleState before;
};

TEST_F(MakeWindowTest, TheSystemsWindowsExplodeInTheseStepsAndThisPace) {
    struct Case {
        // A constructor rather than aggregate initialisation: for the
        // aggregate, GCC 12 at -O3 warns falsely that a window's title may be
        // destroyed uninitialised on the clean-up path of an exception.
        Case(const char* n, const Window& w, int a, const std::vector<Inside>& s)
            : name(n), window(w), attribute(a), steps(s) {}
        const char* name;
        Window window;
        int attribute;
        std::vector<Inside> steps;
    };
    // clang-format off
    const Case cases[] = {
        {"entry area", {9, 15, 14, 65, 0, 0, 3, 1}, 48,
         {{10, 37, 13, 43}, {9, 34, 14, 46}, {9, 31, 14, 49}, {9, 28, 14, 52}, {9, 25, 14, 55},
          {9, 22, 14, 58}, {9, 19, 14, 61}, {9, 16, 14, 64}, {9, 15, 14, 65}}},
        {"narrow message window", {11, 10, 13, 70, 0, 15, 4, 1}, 79,
         {{11, 37, 13, 43}, {11, 34, 13, 46}, {11, 31, 13, 49}, {11, 28, 13, 52}, {11, 25, 13, 55},
          {11, 22, 13, 58}, {11, 19, 13, 61}, {11, 16, 13, 64}, {11, 13, 13, 67},
          {11, 10, 13, 70}}},
        {"wide message window", {11, 5, 13, 75, 0, 15, 4, 1}, 79,
         {{11, 37, 13, 43}, {11, 34, 13, 46}, {11, 31, 13, 49}, {11, 28, 13, 52}, {11, 25, 13, 55},
          {11, 22, 13, 58}, {11, 19, 13, 61}, {11, 16, 13, 64}, {11, 13, 13, 67}, {11, 10, 13, 70},
          {11, 7, 13, 73}, {11, 5, 13, 75}}}, // the last step moves by two columns
    };
    // clang-format on
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        paint(c.window);

        std::vector<Inside> steps;
        for (const Console& frame : memory_backend.frames)
            steps.push_back(painted_inside(frame.screen, c.attribute));
        EXPECT_EQ(steps, c.steps);

        // One sleep per step, about two scan lines per cell painted.
        std::vector<std::int64_t> pace;
        for (const Inside& step : c.steps)
            pace.push_back(127 * block_cells(step));
        EXPECT_EQ(memory_backend.delays, pace);
        EXPECT_EQ(c.window.explode, 0);
        EXPECT_EQ(painted_inside(console.screen, c.attribute), c.steps.back());
    }
}

TEST_F(MakeWindowTest, TheEntryAreaTakesAboutAThirdOfASecond) {
    Window w{9, 15, 14, 65, 0, 0, 3, 1};
    paint(w);
    // The 0LL makes accumulate add in 64 bits; its result type is that of the start value.
    const std::int64_t total =
        std::accumulate(memory_backend.delays.begin(), memory_backend.delays.end(), 0LL);
    EXPECT_EQ(total, 295'402); // 2326 cells painted over the 9 steps
    // The clock must have moved by exactly the sleeps and nothing else.
    EXPECT_EQ(memory_backend.clock_us, 1'000'000 + total);
}

TEST_F(MakeWindowTest, OneAndTwoCellInsidesExplodeInOneStepAtFullSize) {
    // The smallest insides, with 9, 12 and 12 cells including the border. They have no smaller
    // step to begin with, so the single frame already shows the whole window.
    const Inside insides[] = {{5, 5, 5, 5}, {5, 5, 5, 6}, {5, 5, 6, 5}};
    for (const Inside& i : insides) {
        SCOPED_TRACE(::testing::PrintToString(i));
        fresh();
        Window w{i.top, i.left, i.bottom, i.right, 0, 0, 3, 1};
        paint(w);
        ASSERT_EQ(memory_backend.frames.size(), 1u);
        EXPECT_EQ(painted_inside(memory_backend.frames[0].screen, 48), i);
        EXPECT_EQ(memory_backend.delays, std::vector<std::int64_t>{127 * block_cells(i)});
    }
}

TEST_F(MakeWindowTest, TitlePlacementOnAnInside51Wide) {
    struct Case {
        int length;
        int start; // cell of "[" in the 53-cell top row; 0 for none
    } cases[] = {{3, 24}, {4, 24}, {5, 24}, {48, 2}, {49, 0}};
    // The starts agree with 53 / 2 - (length + 1) / 2, halves rounded to the even cell: 24.5 gives
    // 24 for length 3, 24 stays for 4, and 23.5 gives 24 for 5. At 48 characters the title begins
    // right after the corner; at 49 it is left out and the row stays a plain line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        fresh();
        Window w{9, 15, 14, 65, 1, 0, 3, 0, 0, std::string(c.length, 't')};
        paint(w);

        std::string expected = "\xDA" + std::string(51, '\xC4') + "\xBF";
        // The length + 2 accounts for the brackets, so the row keeps its 53 cells.
        if (c.start != 0) expected.replace(c.start - 1, c.length + 2, "[" + w.title + "]");
        std::string top;
        for (int column = 14; column <= 66; ++column)
            top += static_cast<char>(screen_cell(console.screen, 8, column)[0]);
        EXPECT_EQ(top, expected);
        EXPECT_TRUE(memory_backend.frames.empty()); // painting at once is not presented
        EXPECT_TRUE(memory_backend.delays.empty());
    }
}

TEST_F(MakeWindowTest, EveryFrameStyleHasItsCornersAndSides) {
    const std::vector<std::string> looks[] = {
        {"", "", "", ""},
        {" ┌────┐", " │    │", " │    │", " └────┘"},
        {" ╔════╗", " ║    ║", " ║    ║", " ╚════╝"},
        {" ╓────╖", " ║    ║", " ║    ║", " ╙────╜"},
        {" ╒════╕", " │    │", " │    │", " ╘════╛"},
    };
    // The style is the index into looks, and the blank at the start of each text is column 1,
    // outside the window. Style 0 has a blank frame, and row_text drops blanks at the end, so its
    // rows read as empty.
    for (int style = 0; style <= 4; ++style) {
        SCOPED_TRACE(style);
        fresh();
        Window w{3, 3, 4, 6, style, 14, 1};
        paint(w);
        for (int row = 2; row <= 5; ++row)
            EXPECT_EQ(row_text(row), looks[style][row - 2]);
        EXPECT_EQ(
            attribute_layer(legend),
            layer_with({{2, 2, "FFFFFF"}, {3, 2, "FFFFFF"}, {4, 2, "FFFFFF"}, {5, 2, "FFFFFF"}}));
    }
}

TEST_F(MakeWindowTest, ABlankFrameShowsItsTitleInTheWindowAttribute) {
    // Inside 8 wide: "[ab]" of 4 cells at 10 / 2 - 1.5 = 3.5, even: cell 4.
    Window w{3, 3, 4, 10, 0, 15, 4, 0, 0, "ab"};
    paint(w);
    // The frame begins in column 2, so cell 4 is column 5, with four blanks before the bracket.
    EXPECT_EQ(row_text(2), "    [ab]");
    EXPECT_EQ(attribute_layer(legend), layer_with({{2, 2, std::string(10, 'R')},
                                                   {3, 2, std::string(10, 'R')},
                                                   {4, 2, std::string(10, 'R')},
                                                   {5, 2, std::string(10, 'R')}}));
}

TEST_F(MakeWindowTest, AShadowOnlyWithoutExplodeAndBothFlagsCleared) {
    // Without explode: the L-shaped band below and to the left stays visible.
    Window still{5, 10, 7, 20, 0, 0, 3, 0, 1};
    // The window with its border covers rows 4 to 8 and columns 9 to 21. The shadow is the same
    // block moved one row down and two columns left, so rows 5 to 9 and columns 7 to 19, of which
    // the window hides all but the band.
    paint(still);
    EXPECT_EQ(attribute_layer(legend), layer_with({{4, 9, std::string(13, 'W')},
                                                   {5, 7, "ss" + std::string(13, 'W')},
                                                   {6, 7, "ss" + std::string(13, 'W')},
                                                   {7, 7, "ss" + std::string(13, 'W')},
                                                   {8, 7, "ss" + std::string(13, 'W')},
                                                   {9, 7, std::string(13, 's')}}));
    EXPECT_EQ(row_text(9), "");
    EXPECT_EQ(still.explode, 0);
    EXPECT_EQ(still.shadow, 0);

    // Exploding: no shadow, even where one would not fit on the screen.
    fresh();
    // With left at 2 the border is in column 1, and a shadow would begin in column -1. The window
    // must be painted all the same, because explode turns the shadow off before its room matters.
    Window exploding{22, 2, 23, 20, 0, 0, 3, 1, 1};
    paint(exploding);
    EXPECT_EQ(painted_inside(console.screen, 48), (Inside{22, 2, 23, 20}));
    EXPECT_EQ(attribute_layer(legend).find('s'), std::string::npos);
    EXPECT_EQ(exploding.explode, 0);
    EXPECT_EQ(exploding.shadow, 0);
}

TEST_F(MakeWindowTest, BrokenGuaranteesPaintNothingAndClearTheFlags) {
    struct Case {
        const char* name;
        Window window;
    } cases[] = {
        {"style 5", {5, 5, 6, 6, 5, 0, 3, 0, 1}},
        {"style -1", {5, 5, 6, 6, -1, 0, 3, 1, 1}},
        {"top below bottom", {7, 5, 6, 6, 0, 0, 3, 1, 0}},
        {"left right of right", {5, 7, 6, 6, 0, 0, 3, 0, 1}},
        {"border above row 1", {1, 5, 6, 6, 0, 0, 3, 1, 0}},
        {"border below row 25", {5, 5, 25, 6, 0, 0, 3, 0, 0}},
        {"border left of column 1", {5, 1, 6, 6, 0, 0, 3, 1, 0}},
        {"border right of column 80", {5, 5, 6, 80, 0, 0, 3, 0, 1}},
        {"shadow below row 25", {5, 5, 24, 6, 0, 0, 3, 0, 1}},
        {"shadow left of column 1", {5, 3, 6, 6, 0, 0, 3, 0, 1}},
    };
    // The limits apply to the border and, when there is one, the shadow. A bottom of 24 puts the
    // border on row 25, which fits, but the shadow on row 26; a left of 3 puts the shadow in
    // column 0. Even a refused call has to clear both flags, so they are checked in each case.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const std::string text = screen_text();
        const std::string layer = attribute_layer(legend);
        paint(c.window);
        EXPECT_EQ(screen_text(), text);
        EXPECT_EQ(attribute_layer(legend), layer);
        EXPECT_TRUE(memory_backend.frames.empty());
        EXPECT_EQ(c.window.explode, 0);
        EXPECT_EQ(c.window.shadow, 0);
    }
}

} // namespace
