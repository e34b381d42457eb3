// The PC's own colours on a terminal that takes direct colour, the
// terminal's palette elsewhere, and QLABELS_COLORS choosing between them.
#include "tests/e2e/e2e.h"

namespace {

constexpr int pc_black = 0x000000, pc_blue = 0x0000AA, pc_cyan = 0x00AAAA;

TEST(Colours, FormByTerminalAndEnvironment) {
    const struct Case {
        const char* name;
        const char* term;
        const char* colorterm;      // "" unset
        const char* qlabels_colors; // "" unset
        bool direct;                // the exact RGB values, else palette indexes
        bool coloured;
    } cases[] = {
        {"QLABELS_COLORS=pc", "xterm-256color", "", "pc", true, true},
        {"COLORTERM=truecolor", "xterm-256color", "truecolor", "", true, true},
        {"terminfo RGB", "xterm-direct", "", "", true, true},
        {"QLABELS_COLORS=ansi over COLORTERM", "xterm-256color", "truecolor", "ansi", false, true},
        {"no colour on a terminal without", "vt100", "truecolor", "pc", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionOptions options;
        options.env = {{"COLORTERM", c.colorterm}, {"QLABELS_COLORS", c.qlabels_colors}};
        Qlabels q(c.term, options);
        ASSERT_TRUE(q.ready());
        // The blue screen, the cyan entry area away from labels and fields,
        // a black label.
        const Cell screen = cell_at(q.s, 5, 5);
        const Cell area = cell_at(q.s, 14, 20);
        const Cell label = cell_at(q.s, 10, 16);
        if (c.direct) {
            EXPECT_EQ(screen.bg_rgb, pc_blue);
            EXPECT_EQ(area.bg_rgb, pc_cyan);
            EXPECT_EQ(label.fg_rgb, pc_black);
            EXPECT_EQ(label.bg_rgb, pc_cyan);
        } else if (c.coloured) {
            EXPECT_EQ(screen.bg, ansi_blue);
            EXPECT_EQ(area.bg, ansi_cyan);
            EXPECT_EQ(label.fg, ansi_black);
            EXPECT_EQ(area.bg_rgb, -1);
        } else {
            EXPECT_EQ(screen.bg, -1);
            EXPECT_EQ(area.bg, -1);
            EXPECT_EQ(area.bg_rgb, -1);
        }
        EXPECT_FALSE(screen.bold);
    }
}

} // namespace
