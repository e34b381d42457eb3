// The console on a real terminal: start, colours, keys, exit and signals.
#include "tests/e2e/e2e.h"

#include "tests/support/files.h"

#include <filesystem>
#include <sys/resource.h>

namespace {

const char* const terminals[] = {"xterm-256color", "tmux-256color", "screen", "linux"};

TEST(Terminal, EntryScreenTypingAndEscUnderEachTerminal) {
    for (const char* term : terminals) {
        SCOPED_TRACE(term);
        Qlabels q(term);
        ASSERT_TRUE(q.ready()) << screen_text(q.s);

        // Blue screen, the key-help row red, the black-on-cyan block on rows
        // 8 to 15, columns 14 to 66.
        EXPECT_EQ(cell_at(q.s, 1, 1).bg, ansi_blue);
        EXPECT_EQ(cell_at(q.s, 24, 80).bg, ansi_blue);
        EXPECT_EQ(cell_at(q.s, 25, 80).bg, ansi_red);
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
        // The closing screen stays, the cursor where the console left it.
        EXPECT_EQ(row_text(q.s, 4), "    continue to use it.");
        EXPECT_EQ(row_text(q.s, 10), "");
        EXPECT_EQ(cell_at(q.s, 8, 14).bg, ansi_blue);
        EXPECT_EQ(cell_at(q.s, 1, 26).bg, ansi_cyan);
        EXPECT_EQ(cursor_row(q.s), 10);
        EXPECT_EQ(cursor_column(q.s), 1);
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

// Autowrap back on, keypad mode (application cursor keys) off, the user's
// termios modes, the cursor shown.
void expect_terminal_restored(Qlabels& q) {
    EXPECT_TRUE(q.modes_restored()) << describe_modes(current_modes(q.s));
    EXPECT_TRUE(cursor_visible(q.s));
    EXPECT_EQ(dec_mode(q.s, 7), 1);
    EXPECT_EQ(dec_mode(q.s, 1), 0);
}

TEST(Terminal, EverySignalThatEndsTheProgramRestoresTheTerminalFirst) {
    const rlimit no_core{0, 0}; // several of them dump core
    setrlimit(RLIMIT_CORE, &no_core);
    const int signals[] = {
        SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGSEGV,  SIGABRT,      SIGBUS,   SIGFPE,  SIGILL,
        SIGTRAP, SIGUSR1, SIGUSR2, SIGPIPE,   SIGALRM,  SIGVTALRM,    SIGPROF,  SIGXCPU, SIGXFSZ,
        SIGSYS,  SIGIO,   SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX,
    };
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        Qlabels q;
        ASSERT_TRUE(q.ready());
        EXPECT_FALSE(q.modes_restored()); // raw mode while it runs
        EXPECT_EQ(dec_mode(q.s, 7), 0);
        kill_session(q.s, sig);
        EXPECT_EQ(q.exit_code(), 128 + sig);
        expect_terminal_restored(q);
    }
}

TEST(Terminal, AHangUpEndsTheProgramAtOnce) {
    const struct Case {
        const char* name;
        bool hup_ignored;
        bool at_report; // waiting for the key that ends the Break's report
    } cases[] = {
        {"SIGHUP ignored, as under nohup", true, false},
        {"SIGHUP from the kernel", false, false},
        {"SIGHUP ignored, at the Break's report", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionOptions options;
        if (c.hup_ignored) options.ignored_signals = {SIGHUP};
        Qlabels q("xterm-256color", options);
        ASSERT_TRUE(q.ready());
        if (c.at_report) {
            send_char(q.s, 'c', VTERM_MOD_CTRL);
            ASSERT_TRUE(wait_for_text(q.s, 12, 1, "Hit any key to return to system"));
        }
        close_terminal(q.s);
        // Gone, and ended as SIGHUP ends it, instead of polling a dead
        // terminal, which would never end.
        EXPECT_EQ(q.exit_code(), 128 + SIGHUP);
    }
}

TEST(Terminal, TheUsersCursorStyleComesBack) {
    const struct Case {
        const char* name;
        const char* term;
        const char* style; // what the user had
        bool answered;
        const char* restored; // the DECSCUSR the restore sends, after autowrap on
        int shape;
        bool blink;
    } cases[] = {
        {"steady underline", "xterm-256color", "\x1b[4 q", true, "\x1b[4 q",
         VTERM_PROP_CURSORSHAPE_UNDERLINE, false},
        {"steady bar", "xterm-256color", "\x1b[6 q", true, "\x1b[6 q",
         VTERM_PROP_CURSORSHAPE_BAR_LEFT, false},
        {"blinking bar", "xterm-256color", "\x1b[5 q", true, "\x1b[5 q",
         VTERM_PROP_CURSORSHAPE_BAR_LEFT, true},
        {"steady block", "xterm-256color", "\x1b[2 q", true, "\x1b[2 q",
         VTERM_PROP_CURSORSHAPE_BLOCK, false},
        {"under tmux", "tmux-256color", "\x1b[4 q", true, "\x1b[4 q",
         VTERM_PROP_CURSORSHAPE_UNDERLINE, false},
        // A terminal that does not say (tmux answers only the device
        // attributes): its own default shape, never terminfo's Se, which
        // is a steady block there. The emulator's default is a blinking
        // block.
        {"no answer", "xterm-256color", "\x1b[4 q", false, "\x1b[0 q", VTERM_PROP_CURSORSHAPE_BLOCK,
         true},
        {"no answer under tmux", "tmux-256color", "\x1b[4 q", false, "\x1b[0 q",
         VTERM_PROP_CURSORSHAPE_BLOCK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionOptions options;
        options.emulator_input = c.style;
        options.answer_queries = c.answered;
        Qlabels q(c.term, options);
        ASSERT_TRUE(q.ready());
        EXPECT_EQ(cursor_shape(q.s), VTERM_PROP_CURSORSHAPE_UNDERLINE); // the PC's, meanwhile
        EXPECT_TRUE(cursor_blink(q.s));
        send_key(q.s, VTERM_KEY_ESCAPE);
        EXPECT_EQ(q.exit_code(), 0);
        EXPECT_EQ(cursor_shape(q.s), c.shape);
        EXPECT_EQ(cursor_blink(q.s), c.blink);
        const std::string out = received(q.s);
        EXPECT_NE(out.find(std::string("\x1b[?7h") + c.restored), std::string::npos);
        if (std::string(c.style) != "\x1b[2 q") {
            EXPECT_EQ(out.find("\x1b[2 q"), std::string::npos); // Se, never sent
        }
    }
}

TEST(Terminal, TheStartAsksBeforeItClearsAndEachModeIsSentOnce) {
    Qlabels q;
    ASSERT_TRUE(q.ready());
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
    const std::string out = received(q.s);
    const std::size_t query = out.find("\x1bP$q q\x1b\\\x1b[c");
    ASSERT_NE(query, std::string::npos);
    EXPECT_LT(query, out.find("\x1b[2J"));
    EXPECT_EQ(out.find("\x1b[2J\x1b[1;1H"), std::string::npos); // the clear left it home
    std::size_t shows = 0;
    for (std::size_t at = out.find("\x1b[?25h"); at != std::string::npos;
         at = out.find("\x1b[?25h", at + 1))
        ++shows;
    EXPECT_EQ(shows, 1u);
    EXPECT_TRUE(cursor_visible(q.s));
}

TEST(Terminal, KeysTypedDuringTheStartStayAndLateAnswersAreNoKeys) {
    SessionOptions options;
    options.answer_queries = false; // the program waits its longest
    Qlabels q("xterm-256color", options);
    ASSERT_TRUE(wait_until(
        q.s, [](Session* s) { return received(s).find("\x1b[c") != std::string::npos; }));
    send_text(q.s, "Jo");
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "Jo"));
    // The answers come after all, late, each followed by a key.
    send(q.s, "\x1bP1$r4 q\x1b\\");
    send_text(q.s, "x");
    send(q.s, "\x1b[?1;2c");
    send_text(q.s, "y");
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "Joxy"));
    wait_quiet(q.s, 50);
    EXPECT_EQ(row_text(q.s, 10), "               Name:              Joxy");
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_EQ(cursor_shape(q.s), VTERM_PROP_CURSORSHAPE_UNDERLINE); // the late answer's style
    EXPECT_FALSE(cursor_blink(q.s));
}

TEST(Terminal, StopByCtrlZOrSigtstpAndContinue) {
    const struct Case {
        const char* name;
        bool by_key;
    } cases[] = {{"Ctrl+Z", true}, {"SIGTSTP", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Qlabels q;
        ASSERT_TRUE(q.ready());
        send_text(q.s, "ab");
        ASSERT_TRUE(wait_for_text(q.s, 10, 35, "ab"));
        if (c.by_key)
            send(q.s, "\x1a");
        else
            kill_session(q.s, SIGTSTP);
        ASSERT_TRUE(wait_until(q.s, is_stopped));
        wait_quiet(q.s, 50);
        expect_terminal_restored(q);

        feed_emulator(q.s, "\x1b[2J\x1b[Hshell$ "); // what the shell shows meanwhile
        kill_session(q.s, SIGCONT);
        EXPECT_TRUE(wait_until(q.s, [&](Session*) { return !q.modes_restored(); }));
        ASSERT_TRUE(wait_for_text(q.s, 10, 16, "Name:")); // repainted whole
        EXPECT_EQ(row_text(q.s, 1), "");
        EXPECT_EQ(cell_at(q.s, 1, 1).bg, ansi_blue);
        EXPECT_EQ(row_text(q.s, 10), "               Name:              ab");
        wait_quiet(q.s, 50);
        EXPECT_EQ(dec_mode(q.s, 7), 0);
        send_text(q.s, "c");
        EXPECT_TRUE(wait_for_text(q.s, 10, 35, "abc"));
        send_key(q.s, VTERM_KEY_ESCAPE);
        EXPECT_EQ(q.exit_code(), 0);
        expect_terminal_restored(q);
    }
}

TEST(Terminal, NoColoursWhereTheTerminalHasNone) {
    Qlabels q("vt100");
    ASSERT_TRUE(q.ready());
    for (int row : {1, 10, 25})
        for (int column : {1, 20, 80}) {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
            EXPECT_EQ(cell_at(q.s, row, column).fg, -1);
            EXPECT_EQ(cell_at(q.s, row, column).bg, -1);
        }
    EXPECT_EQ(row_text(q.s, 10), "               Name:");
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
}

// The line a terminal smaller than 80 x 25 shows, clipped to its width.
std::string size_notice(int rows, int columns) {
    return ("qlabels: 80 x 25 needed, not " + std::to_string(columns) + " x " +
            std::to_string(rows) + "; please enlarge the terminal")
        .substr(0, static_cast<std::size_t>(columns));
}

// Only the notice on the terminal, in its own colours.
void expect_only_the_notice(Session* s, int rows, int columns) {
    EXPECT_EQ(screen_text(s), size_notice(rows, columns) + std::string(rows, '\n'));
    EXPECT_EQ(cell_at(s, 1, 1).fg, -1);
    EXPECT_EQ(cell_at(s, 1, 1).bg, -1);
    EXPECT_EQ(cell_at(s, 2, 1).bg, -1);
}

TEST(Terminal, ASmallTerminalIsToldAndItsKeysWait) {
    Qlabels q;
    ASSERT_TRUE(q.ready());
    send_text(q.s, "abc");
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "abc"));

    resize(q.s, 20, 70); // too small: the program keeps running
    ASSERT_TRUE(wait_for_text(q.s, 1, 1, size_notice(20, 70)));
    ASSERT_TRUE(wait_quiet(q.s, 50));
    expect_only_the_notice(q.s, 20, 70);
    reset_bytes_received(q.s);
    send_text(q.s, "de"); // held: nothing is drawn
    wait_quiet(q.s, 100);
    EXPECT_EQ(bytes_received(q.s), 0u);
    resize(q.s, 22, 60); // told again, for the new size
    ASSERT_TRUE(wait_for_text(q.s, 1, 1, size_notice(22, 60)));
    ASSERT_TRUE(wait_quiet(q.s, 50));
    expect_only_the_notice(q.s, 22, 60);

    resize(q.s, 30, 100); // grows again: repainted whole, then the held keys
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "abcde"));
    ASSERT_TRUE(wait_quiet(q.s, 50));
    EXPECT_EQ(row_text(q.s, 1), "");
    EXPECT_EQ(cell_at(q.s, 1, 1).bg, ansi_blue);
    EXPECT_EQ(row_text(q.s, 11), "               Address:");
    EXPECT_EQ(cell_at(q.s, 25, 80).bg, ansi_red);
    EXPECT_EQ(cell_at(q.s, 26, 81).bg, -1); // nothing beside or below the screen
    EXPECT_EQ(row_text(q.s, 26), "");
    EXPECT_EQ(cursor_row(q.s), 10);
    EXPECT_EQ(cursor_column(q.s), 40);

    // An Esc held, and a key a while after it: Esc and then that key, as
    // typed (Esc leaves the editor), not Alt with the key.
    resize(q.s, 20, 70);
    ASSERT_TRUE(wait_for_text(q.s, 1, 1, size_notice(20, 70)));
    send_key(q.s, VTERM_KEY_ESCAPE);
    wait_quiet(q.s, 300); // far beyond the Esc time
    send_text(q.s, "x");
    wait_quiet(q.s, 100);
    EXPECT_FALSE(has_exited(q.s)); // held, not acted on unseen
    expect_only_the_notice(q.s, 20, 70);
    resize(q.s, 25, 80);
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_EQ(row_text(q.s, 4), "    continue to use it."); // the closing screen, whole
    EXPECT_EQ(cursor_row(q.s), 10);
    EXPECT_EQ(cursor_column(q.s), 1);
}

// Keys are held while the terminal is small, so no key ends the program
// then; the print command does: it runs with the terminal the user's, the
// terminal is shrunk meanwhile, and the closing screen comes the moment it
// returns. What fits is drawn, the prompt's place below it.
TEST(Terminal, AnEndWhileSmallLeavesWhatFitsOfTheClosingScreen) {
    const struct Case {
        const char* name;
        int rows, columns;
        int cursor_row;
        int first_row; // the closing screen's row on the terminal's first
    } cases[] = {
        {"the cursor's row fits", 20, 70, 10, 1},
        {"it does not: a line feed on the last row", 8, 70, 8, 2},
        {"wider than 80 columns", 20, 100, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char name[] = "/tmp/qlabels-e2e-small-XXXXXX";
        const std::filesystem::path dir = mkdtemp(name);
        // An interpreter that waits for a line, in place of printing.
        write_executable(dir / "interpreter",
                         "#!/bin/sh\nprintf 'command waiting\\n'\nread answer\n");
        SessionOptions options;
        options.cwd = dir.string();
        options.env = {{"COMSPEC", (dir / "interpreter").string()}};
        Qlabels q("xterm-256color", options);
        ASSERT_TRUE(q.ready());
        send_text(q.s, "Jane Doe\r1 Main St\rSpringfield\r");
        ASSERT_TRUE(wait_for_text(q.s, 17, 30, "Correct ? Y/N"));
        send_text(q.s, "y");
        ASSERT_TRUE(wait_for_text(q.s, 18, 30, "How many labels ->"));
        send_text(q.s, "1\rTimes\r");
        ASSERT_TRUE(wait_for_text(q.s, 20, 20, "<ENTER> to begin printing; <ESC> to quit"));
        send_text(q.s, "\r");
        ASSERT_TRUE(wait_until(q.s, [](Session* s) {
            return screen_text(s).find("command waiting") != std::string::npos;
        }));
        resize(q.s, c.rows, c.columns);
        send_text(q.s, "\r"); // the command returns
        EXPECT_EQ(q.exit_code(), 0);
        wait_quiet(q.s, 50);

        for (int row = 1; row <= c.rows; ++row) {
            const int shown = row + c.first_row - 1;
            std::string expected = shown <= std::min(c.rows, 25) ? closing_screen_row(shown) : "";
            // Clipped at the width: the rows are ASCII but for the banner's
            // squares, which lie inside every width here.
            EXPECT_EQ(row_text(q.s, row), expected) << "row " << row;
        }
        const int text_row = 4 - c.first_row;        // "Thank you ..."
        EXPECT_EQ(cell_at(q.s, text_row, 5).fg, 11); // bright yellow
        EXPECT_EQ(cell_at(q.s, text_row, 1).bg, ansi_blue);
        EXPECT_EQ(cell_at(q.s, text_row, std::min(c.columns, 80)).bg, ansi_blue);
        EXPECT_EQ(cell_at(q.s, text_row, 81).bg, -1); // nothing past column 80
        if (c.first_row == 1) {
            EXPECT_TRUE(cell_at(q.s, 1, 30).blink);
        } else {
            EXPECT_EQ(cell_at(q.s, c.rows, 1).bg, -1); // the line fed in, for the prompt
        }
        EXPECT_EQ(cursor_row(q.s), c.cursor_row);
        EXPECT_EQ(cursor_column(q.s), 1);
        expect_terminal_restored(q);
        std::filesystem::remove_all(dir);
    }
}

TEST(Terminal, RefusesATerminalThatCannotDoTheJob) {
    SessionOptions small, no_tty, no_term;
    small.rows = 20;
    small.columns = 70;
    no_tty.stdin_null = true;
    no_term.env = {{"TERM", ""}};
    struct Case {
        const char* name;
        const char* term;
        SessionOptions options;
        const char* message;
    } cases[] = {
        {"70 x 20", "xterm-256color", small,
         "qlabels: the terminal must be at least 80 x 25; this one is 70 x 20"},
        {"stdin /dev/null", "xterm-256color", no_tty,
         "qlabels: input and output must be a terminal"},
        {"TERM unset", "xterm-256color", no_term, "qlabels: TERM is not set"},
        {"TERM unknown",
         "nonexistent-term",
         {},
         "qlabels: the terminal type nonexistent-term is not known"},
        {"no cursor addressing",
         "dumb",
         {},
         "qlabels: the terminal type dumb cannot address the cursor"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Qlabels q(c.term, c.options);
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
