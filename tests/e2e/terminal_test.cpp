// The console on a real terminal: start, colours, keys, exit and signals.
#include "tests/e2e/e2e.h"

namespace {

const char* const terminals[] = {"xterm-256color", "tmux-256color", "screen", "linux"};

TEST(Terminal, EntryScreenTypingAndEscUnderEachTerminal) {
    for (const char* term : terminals) {
        SCOPED_TRACE(term);
        Qlabels q(term);
        ASSERT_TRUE(q.ready()) << screen_text(q.s);

        // Blue screen, the black-on-cyan block on rows 8 to 15, columns 14 to 66.
        EXPECT_EQ(cell_at(q.s, 1, 1).bg, ansi_blue);
        EXPECT_EQ(cell_at(q.s, 25, 80).bg, ansi_blue);
        EXPECT_EQ(cell_at(q.s, 8, 13).bg, ansi_blue);
        EXPECT_EQ(cell_at(q.s, 8, 14).bg, ansi_cyan);
        EXPECT_EQ(cell_at(q.s, 15, 66).bg, ansi_cyan);
        EXPECT_EQ(cell_at(q.s, 16, 66).bg, ansi_blue);
        EXPECT_EQ(cell_at(q.s, 10, 16).fg, ansi_black);
        EXPECT_EQ(row_text(q.s, 10), "               Name:");
        EXPECT_EQ(row_text(q.s, 11), "               Address:");
        EXPECT_EQ(row_text(q.s, 12), "               City, State  ZIP");
        EXPECT_EQ(cursor_row(q.s), 10);
        EXPECT_EQ(cursor_column(q.s), 35);
        EXPECT_TRUE(cursor_visible(q.s));

        send_text(q.s, "Jane Doe");
        ASSERT_TRUE(wait_for_text(q.s, 10, 35, "Jane Doe"));
        EXPECT_TRUE(wait_until(q.s, [](Session* s) { return cursor_column(s) == 43; }));
        EXPECT_EQ(cell_at(q.s, 10, 35).bg, ansi_cyan);

        send_key(q.s, VTERM_KEY_ESCAPE);
        EXPECT_EQ(q.exit_code(), 0);
        EXPECT_TRUE(q.modes_restored()) << describe_modes(current_modes(q.s));
        EXPECT_EQ(alt_screen_switches(q.s), 0);
        // The last screen stays, the cursor where the console left it.
        EXPECT_EQ(row_text(q.s, 10), "               Name:              Jane Doe");
        EXPECT_EQ(cell_at(q.s, 8, 14).bg, ansi_cyan);
        EXPECT_EQ(cursor_row(q.s), 10);
        EXPECT_TRUE(cursor_visible(q.s));
    }
}

TEST(Terminal, CursorIsABlinkingUnderlineWhereTheTerminalHasShapes) {
    for (const char* term : {"xterm-256color", "tmux-256color"}) {
        SCOPED_TRACE(term);
        Qlabels q(term);
        ASSERT_TRUE(q.ready());
        EXPECT_EQ(cursor_shape(q.s), VTERM_PROP_CURSORSHAPE_UNDERLINE);
        EXPECT_TRUE(cursor_blink(q.s));
    }
}

TEST(Terminal, FatalSignalsRestoreTheModes) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(strsignal(sig));
        Qlabels q;
        ASSERT_TRUE(q.ready());
        EXPECT_FALSE(q.modes_restored()); // raw mode while it runs
        kill_session(q.s, sig);
        EXPECT_EQ(q.exit_code(), 128 + sig);
        EXPECT_TRUE(q.modes_restored()) << describe_modes(current_modes(q.s));
        EXPECT_TRUE(cursor_visible(q.s));
    }
}

TEST(Terminal, StopAndContinue) {
    Qlabels q;
    ASSERT_TRUE(q.ready());
    kill_session(q.s, SIGTSTP);
    EXPECT_TRUE(wait_until(q.s, [&](Session*) { return q.modes_restored(); }));
    kill_session(q.s, SIGCONT);
    EXPECT_TRUE(wait_until(q.s, [&](Session*) { return !q.modes_restored(); }));
    send_text(q.s, "ok");
    EXPECT_TRUE(wait_for_text(q.s, 10, 35, "ok"));
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_TRUE(q.modes_restored());
}

TEST(Terminal, ResizeRepaintsAndASmallTerminalWaits) {
    Qlabels q;
    ASSERT_TRUE(q.ready());
    send_text(q.s, "abc");
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "abc"));

    resize(q.s, 20, 70); // too small: the program keeps running
    wait_quiet(q.s, 100);
    send_text(q.s, "d");
    resize(q.s, 30, 100); // grows again: repainted whole
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "abcd"));
    EXPECT_EQ(row_text(q.s, 11), "               Address:");
    EXPECT_EQ(cell_at(q.s, 25, 80).bg, ansi_blue);
    EXPECT_EQ(cell_at(q.s, 26, 81).bg, -1); // nothing beside or below the screen
    EXPECT_EQ(row_text(q.s, 26), "");
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
}

TEST(Terminal, RefusesASmallTerminalOrNoTerminal) {
    SessionOptions small, no_tty;
    small.rows = 20;
    small.columns = 70;
    no_tty.stdin_null = true;
    struct Case {
        const char* name;
        SessionOptions options;
        const char* message;
    } cases[] = {
        {"70 x 20", small, "qlabels: the terminal must be at least 80 x 25; this one is 70 x 20"},
        {"stdin /dev/null", no_tty, "qlabels: input and output must be a terminal"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Qlabels q("xterm-256color", c.options);
        EXPECT_EQ(q.exit_code(), 1);
        wait_quiet(q.s, 50);
        EXPECT_EQ(row_text(q.s, 1), c.message);
        EXPECT_EQ(screen_text(q.s).find_first_not_of(" \n", std::string(c.message).size()),
                  std::string::npos)
            << screen_text(q.s);
        EXPECT_EQ(bytes_received(q.s), std::string(c.message).size() + 2); // the line and CR LF
        EXPECT_TRUE(q.modes_restored());
    }
}

TEST(Terminal, CtrlCIsTheBreak) {
    Qlabels q;
    ASSERT_TRUE(q.ready());
    send_char(q.s, 'c', VTERM_MOD_CTRL);
    ASSERT_TRUE(wait_for_text(q.s, 12, 1, "Hit any key to return to system"));
    EXPECT_EQ(row_text(q.s, 10), "               Name:              *Break*");
    send_text(q.s, "y"); // typed during the short pause: emptied from the buffer
    wait_quiet(q.s, 400);
    EXPECT_FALSE(has_exited(q.s));
    send_text(q.s, "x");
    EXPECT_EQ(q.exit_code(), 1);
    EXPECT_TRUE(q.modes_restored());
}

} // namespace
