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

bool same_cell(const Cell& a, const Cell& b) {
    return a.text == b.text && a.fg == b.fg && a.bg == b.bg && a.fg_rgb == b.fg_rgb &&
           a.bg_rgb == b.bg_rgb && a.blink == b.blink && a.bold == b.bold && a.reverse == b.reverse;
}

// Every cell of both screens alike; the first that differs is named.
void expect_same_screens(Session* a, Session* b) {
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            if (!same_cell(cell_at(a, row, column), cell_at(b, row, column))) {
                ADD_FAILURE() << "cell " << row << "," << column << " differs";
                return;
            }
    EXPECT_EQ(cursor_row(a), cursor_row(b));
    EXPECT_EQ(cursor_column(a), cursor_column(b));
}

// xterm-256color erases in the background (bce) and has ECH, so runs of
// blanks go as erases; tmux-256color has no bce and gets the blanks
// written. The cells come out the same, in either form of colour.
TEST(Colours, ErasedBlanksShowAsWrittenOnes) {
    for (const char* form : {"ansi", "pc"}) {
        SCOPED_TRACE(form);
        SessionOptions options;
        options.env = {{"QLABELS_COLORS", form}};
        Qlabels erasing("xterm-256color", options), writing("tmux-256color", options);
        ASSERT_TRUE(erasing.ready());
        ASSERT_TRUE(writing.ready());
        EXPECT_NE(received(erasing.s).find("\x1b[80X"), std::string::npos);
        EXPECT_EQ(received(writing.s).find("X\x1b["), std::string::npos);
        // The blue screen fills every row outside the entry block, up to
        // column 80.
        for (int row = 1; row <= 24; ++row)
            for (int column : {1, 2, 13, 67, 79, 80}) {
                const Cell c = cell_at(erasing.s, row, column);
                if (std::string(form) == "ansi")
                    EXPECT_EQ(c.bg, ansi_blue) << row << "," << column;
                else
                    EXPECT_EQ(c.bg_rgb, pc_blue) << row << "," << column;
            }
        expect_same_screens(erasing.s, writing.s);

        for (Qlabels* q : {&erasing, &writing}) {
            send_key(q->s, VTERM_KEY_ESCAPE);
            EXPECT_EQ(q->exit_code(), 0);
        }
        expect_same_screens(erasing.s, writing.s); // the closing screen
    }
}

} // namespace
