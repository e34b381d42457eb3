// Self-test of the end-to-end harness, using small shell commands in place of
// the program under test.
#include "tests/e2e/harness/harness.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Runs script under sh -c on a new terminal. The options come by value, so a caller's settings
// such as env or ignored_signals hold while program and args are overwritten here. The null check
// is an EXPECT because gtest's ASSERT macros return nothing and so cannot stand in a function that
// returns a value.
SessionPtr run_sh(const std::string& script, SessionOptions o = {}) {
    o.program = "sh";
    o.args = {"-c", script};
    SessionPtr s{start_session(o)};
    EXPECT_NE(s, nullptr);
    return s;
}

// The rows are joined by newlines, so a text that runs over from one row to the next is not found
// unless it has the newline in it.
bool screen_contains(Session* s, const std::string& text) {
    return screen_text(s).find(text) != std::string::npos;
}

// For text whose place is not known or does not matter; wait_for_text also pins the row and
// column.
bool wait_for_screen(Session* s, const std::string& text) {
    return wait_until(s, [&](Session* ss) { return screen_contains(ss, text); });
}

TEST(Harness, ReadsCellsBack) {
    // The doubled backslash leaves \033 for the shell's printf, which makes the ESC byte. Each
    // attribute sequence starts with 0, so nothing carries over from the cell before. The octal
    // 342 224 200 are the bytes E2 94 80, the UTF-8 form of ─, which must come back as one cell.
    auto s = run_sh("printf '\\033[0;34;43;5mX\\033[0m\\033[1;31mB\\033[0;7mR\\033[0;38;5;200mP"
                    "\\033[0m\\342\\224\\200e'");
    ASSERT_TRUE(wait_exit(s.get(), patience_ms, nullptr, nullptr));
    struct Expected {
        const char* text;
        int fg, bg;
        bool blink, bold, reverse;
    };
    // Colours are palette numbers, with -1 for the default: 34 gives foreground 4, 43 gives
    // background 3, and 38;5;200 gives 200. The seventh entry is a cell the output never reached,
    // which reads as a plain space.
    const Expected cells[] = {
        {"X", 4, 3, true, false, false},    {"B", 1, -1, false, true, false},
        {"R", -1, -1, false, false, true},  {"P", 200, -1, false, false, false},
        {"─", -1, -1, false, false, false}, {"e", -1, -1, false, false, false},
        {" ", -1, -1, false, false, false},
    };
    // Columns count from 1 and the array from 0, hence col - 1 below.
    for (int col = 1; col <= static_cast<int>(std::size(cells)); ++col) {
        SCOPED_TRACE(col);
        const Expected& e = cells[col - 1];
        Cell c = cell_at(s.get(), 1, col);
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.fg, e.fg);
        EXPECT_EQ(c.bg, e.bg);
        EXPECT_EQ(c.blink, e.blink);
        EXPECT_EQ(c.bold, e.bold);
        EXPECT_EQ(c.reverse, e.reverse);
    }
    EXPECT_EQ(row_text(s.get(), 1), "XBRP─e");
    // Each of the 25 rows ends in a newline and blanks at a row's end are left out, so one written
    // row gives its text and 25 newlines.
    EXPECT_EQ(screen_text(s.get()), "XBRP─e" + std::string(25, '\n'));
}

TEST(Harness, TracksCursor) {
    struct Case {
        const char* output;
        int row, column;
        bool visible;
        int shape;
        bool blink;
    };
    // In DECSCUSR an odd number blinks and an even one is steady: 3 is a blinking underline, 6 a
    // steady bar. After ?25l the two letters move the cursor from column 1 to 3. In the last case
    // \0337 is ESC and then 7, as printf takes at most three octal digits; that saves the hidden
    // steady underline, which \0338 must bring back over the visible block.
    const Case cases[] = {
        {"", 1, 1, true, VTERM_PROP_CURSORSHAPE_BLOCK, true},
        {"\\033[5;10H", 5, 10, true, VTERM_PROP_CURSORSHAPE_BLOCK, true},
        {"\\033[3 q", 1, 1, true, VTERM_PROP_CURSORSHAPE_UNDERLINE, true},
        {"\\033[6 q", 1, 1, true, VTERM_PROP_CURSORSHAPE_BAR_LEFT, false},
        {"\\033[?25lab", 1, 3, false, VTERM_PROP_CURSORSHAPE_BLOCK, true},
        // libvterm restores on DECRC the cursor modes it recorded, which needs the
        // callback to accept each change
        {"\\033[?25l\\033[4 q\\0337\\033[?25h\\033[2 q\\0338", 1, 1, false,
         VTERM_PROP_CURSORSHAPE_UNDERLINE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // The output is printf's format inside single quotes, so a new case must not contain a
        // bare percent sign or a single quote.
        auto s = run_sh(std::string("printf '") + c.output + "'");
        ASSERT_TRUE(wait_exit(s.get(), patience_ms, nullptr, nullptr));
        EXPECT_EQ(cursor_row(s.get()), c.row);
        EXPECT_EQ(cursor_column(s.get()), c.column);
        EXPECT_EQ(cursor_visible(s.get()), c.visible);
        EXPECT_EQ(cursor_shape(s.get()), c.shape);
        EXPECT_EQ(cursor_blink(s.get()), c.blink);
    }
}

TEST(Harness, SwitchesToAlternateScreenAndBack) {
    // Each read holds the program on one screen until Enter, so the checks do not race with the
    // next switch.
    auto s = run_sh("printf 'main\\033[?1049halt'; read x; printf '\\033[?1049l'; read x");
    ASSERT_TRUE(wait_for_screen(s.get(), "alt"));
    EXPECT_TRUE(alt_screen_active(s.get()));
    EXPECT_FALSE(screen_contains(s.get(), "main"));
    // The terminal turns the carriage return into the newline that read waits for.
    send(s.get(), "\r");
    ASSERT_TRUE(wait_for_text(s.get(), 1, 1, "main"));
    EXPECT_FALSE(alt_screen_active(s.get()));
    EXPECT_FALSE(screen_contains(s.get(), "alt"));
    // Going to the alternate screen and back counts as one switch, not two.
    EXPECT_EQ(alt_screen_switches(s.get()), 1);
}

TEST(Harness, ReportsHowTheProgramEnded) {
    struct Case {
        const char* script;
        const char* input; // sent once "ready" is shown
        int status, signal;
    };
    // A normal exit reports its code with signal 0, a death by signal reports status -1 with the
    // signal's number. The exec puts sleep in the place of sh, so the process the harness waits
    // for is the one that the key's signal ends.
    const Case cases[] = {
        {"exit 3", "", 3, 0},
        {"kill -TERM $$", "", -1, SIGTERM},
        {"printf ready; exec sleep 10", "\003", -1, SIGINT}, // Ctrl+C through ISIG
        {"printf ready; exec sleep 10", "\034", -1, SIGQUIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto s = run_sh(c.script);
        // An empty input marks a script that ends by itself and needs no key.
        if (*c.input) {
            ASSERT_TRUE(wait_for_text(s.get(), 1, 1, "ready"));
            send(s.get(), c.input);
        }
        int status = 0, signal = 0;
        ASSERT_TRUE(wait_exit(s.get(), patience_ms, &status, &signal));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(signal, c.signal);
    }
}

TEST(Harness, KillsAndTimesOut) {
    SessionOptions o;
    o.program = "sleep";
    o.args = {"10"};
    SessionPtr s{start_session(o)};
    ASSERT_NE(s, nullptr);
    int status = 0, signal = 0;
    // The program sleeps for 10 seconds, so 100 ms must run out. Running out only returns false:
    // the child is left alive, and the kill below is what ends it.
    EXPECT_FALSE(wait_exit(s.get(), 100, &status, &signal));
    EXPECT_FALSE(has_exited(s.get()));
    kill_session(s.get(), SIGKILL);
    ASSERT_TRUE(wait_exit(s.get(), patience_ms, &status, &signal));
    EXPECT_EQ(status, -1);
    EXPECT_EQ(signal, SIGKILL);
}

TEST(Harness, ReportsAProgramThatCannotRun) {
    SessionOptions o;
    o.program = "/nonexistent/program";
    SessionPtr s{start_session(o)};
    // A program that cannot be run still gives a session. The failure shows up in the child, as
    // exit status 127, the shell's code for a command not found, and as a message on its screen.
    ASSERT_NE(s, nullptr);
    int status = 0;
    ASSERT_TRUE(wait_exit(s.get(), patience_ms, &status, nullptr));
    EXPECT_EQ(status, 127);
    EXPECT_TRUE(screen_contains(s.get(), "cannot run /nonexistent/program"));
}

TEST(Harness, ResizeReachesTheChild) {
    // The trap is set before the first size is printed, so once "25 80" is on the screen a resize
    // cannot come too early. The shell runs a trap only after its foreground command ends; the
    // short sleeps keep that delay to about 0.05 seconds.
    auto s = run_sh("trap 'stty size; exit 0' WINCH; stty size; while :; do sleep 0.05; done");
    ASSERT_TRUE(wait_for_text(s.get(), 1, 1, "25 80"));
    resize(s.get(), 30, 100);
    EXPECT_EQ(screen_rows(s.get()), 30);
    EXPECT_EQ(screen_columns(s.get()), 100);
    // Starts at -1 so that the 0 checked below can only have come from wait_exit.
    int status = -1;
    ASSERT_TRUE(wait_exit(s.get(), patience_ms, &status, nullptr));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(row_text(s.get(), 2), "30 100");
}

TEST(Harness, ComparesTerminalModes) {
    struct Case {
        const char* command;
        bool unchanged;
    };
    // The case "stty min 0" changes a control character and none of the flags, so the comparison
    // has to cover more than the flag words.
    const Case cases[] = {{"true", true}, {"stty raw -echo", false}, {"stty min 0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The sleep keeps the program alive while the modes are read the first time; the second
        // reading, after the exit, must give the same answer.
        auto s = run_sh(std::string(c.command) + "; printf ready; sleep 0.2");
        termios start = start_modes(s.get());
        // The child has to start on an ordinary line-editing terminal, or "unchanged" would say
        // little.
        EXPECT_TRUE(start.c_lflag & ICANON);
        EXPECT_TRUE(start.c_lflag & ECHO);
        EXPECT_TRUE(start.c_lflag & ISIG);
        ASSERT_TRUE(wait_for_text(s.get(), 1, 1, "ready"));
        EXPECT_EQ(modes_equal(current_modes(s.get()), start), c.unchanged)
            << describe_modes(current_modes(s.get()));
        ASSERT_TRUE(wait_exit(s.get(), patience_ms, nullptr, nullptr));
        EXPECT_EQ(modes_equal(current_modes(s.get()), start), c.unchanged)
            << describe_modes(current_modes(s.get()));
    }
}

TEST(Harness, SetsUpTheChild) {
    int inherited = dup(1);   // not close-on-exec: the child must not see it
    setenv("LINES", "40", 1); // would override the pty's size in the child
    // Numbers 0 to 2 are the child's own standard streams, so finding one of them open there would
    // prove nothing.
    ASSERT_GE(inherited, 3);
    struct Case {
        const char* script;
        bool stdin_null, stdout_null;
        const char* shown;
    };
    // Looks in the shell's own descriptor table in /proc. With no leak nothing is printed and the
    // first row stays blank, which is the "\n" expected below. The string must outlive cases,
    // which keeps only a pointer into it.
    std::string fd_check = "test -e /proc/$$/fd/" + std::to_string(inherited) + " && echo leak";
    const Case cases[] = {
        {"test -t 0 && test -t 1 && echo tty", false, false, "tty"},
        {"test -t 0 || echo notty; test -t 1 && echo tty1", true, false, "notty\ntty1\n"},
        {"echo out; echo err >&2", false, true, "err\n"},
        {"echo \"$TERM|$FOO|${HOME-unset}|${LINES-none}|$(pwd)\"", false, false,
         "linux|bar|unset|none|/\n"},
        {fd_check.c_str(), false, false, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SessionOptions o;
        o.stdin_null = c.stdin_null;
        o.stdout_null = c.stdout_null;
        o.term = "linux";
        // An empty value removes the variable: ${HOME-unset} gives its fallback only for a
        // variable that is not set, and the case expects "unset", not an empty field.
        o.env = {{"FOO", "bar"}, {"HOME", ""}};
        o.cwd = "/";
        auto s = run_sh(c.script, o);
        ASSERT_TRUE(wait_exit(s.get(), patience_ms, nullptr, nullptr));
        EXPECT_TRUE(screen_text(s.get()).starts_with(c.shown)) << screen_text(s.get());
    }
    // The environment and the descriptor belong to the whole test process, so both are put back
    // for the tests that run after this one.
    unsetenv("LINES");
    close(inherited);
}

TEST(Harness, SendsKeysAsTheTerminalDoes) {
    struct Case {
        bool application_cursor; // the program set DECCKM
        VTermKey key;            // VTERM_KEY_NONE: send_char
        uint32_t c;
        VTermModifier mod;
        const char* shown; // as cat -v prints it
    };
    const Case cases[] = {
        {false, VTERM_KEY_UP, 0, VTERM_MOD_NONE, "^[[A"},
        {false, VTERM_KEY_END, 0, VTERM_MOD_CTRL, "^[[1;5F"},
        {false, function_key(1), 0, VTERM_MOD_NONE, "^[OP"},
        {false, function_key(5), 0, VTERM_MOD_NONE, "^[[15~"},
        {false, VTERM_KEY_DEL, 0, VTERM_MOD_NONE, "^[[3~"},
        {false, VTERM_KEY_NONE, 'a', VTERM_MOD_CTRL, "^A"},
        {false, VTERM_KEY_NONE, 'x', VTERM_MOD_ALT, "^[x"},
        {true, VTERM_KEY_UP, 0, VTERM_MOD_NONE, "^[OA"},
    };
    // Cursor key mode is a state of the terminal, so each setting gets its own session and runs
    // only the cases marked for it. Up, for example, is ^[[A in one and ^[OA in the other.
    for (bool application : {false, true}) {
        SCOPED_TRACE(application);
        std::string setup = application ? "\\033[?1h" : "";
        // -icanon so each key reaches cat at once; -echo so only cat's copy shows.
        auto s = run_sh("stty -echo -icanon; printf '" + setup + "ready\\n'; exec cat -v");
        ASSERT_TRUE(wait_for_text(s.get(), 1, 1, "ready"));
        // Row 1 holds "ready", and each key then takes one row of its own.
        int row = 2;
        for (const Case& c : cases) {
            if (c.application_cursor != application) continue;
            SCOPED_TRACE(c.shown);
            if (c.key == VTERM_KEY_NONE)
                send_char(s.get(), c.c, c.mod);
            else
                send_key(s.get(), c.key, c.mod);
            // Enter makes cat print a newline after the key's bytes, which moves the next case to
            // a new row.
            send_key(s.get(), VTERM_KEY_ENTER);
            // The added space must match the blank cell after the text, so a sequence with extra
            // bytes at its end fails.
            EXPECT_TRUE(wait_for_text(s.get(), row, 1, std::string(c.shown) + " "));
            ++row;
        }
        // é is C3 A9 in UTF-8. For bytes from 80 up cat -v writes M- and the byte less 80 hex: 43
        // is C, 29 is the closing bracket.
        send_text(s.get(), "é\n");
        EXPECT_TRUE(wait_for_text(s.get(), row, 1, "M-CM-) "));
    }
}

TEST(Harness, AnswersTerminalQueries) {
    // Device attributes: the emulator's answer must reach the program.
    auto s = run_sh("stty -echo -icanon; printf '\\033[c'; head -c 3 | od -An -tx1");
    // These bytes are ESC [ ?, the start of a device attributes answer. head stops after three, so
    // the rest of the answer does not matter.
    ASSERT_TRUE(wait_for_screen(s.get(), "1b 5b 3f"));
}

TEST(Harness, CanWithholdTheAnswers) {
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        SessionOptions o;
        o.answer_queries = answer;
        // The first byte that arrives after the query: its answer, or the key.
        auto s = run_sh("stty -echo -icanon; printf 'ready\\033[c'; head -c 1 | od -An -tx1", o);
        ASSERT_TRUE(wait_for_text(s.get(), 1, 1, "ready"));
        // Gives the emulator's answer time to arrive before the key; otherwise x could be first
        // even with answers on.
        ASSERT_TRUE(wait_quiet(s.get(), 50));
        send_text(s.get(), "x");
        // 1b is the ESC that begins the answer, 78 is x. od puts a space before each byte, so the
        // match starts on a byte's edge.
        EXPECT_TRUE(wait_for_screen(s.get(), answer ? " 1b" : " 78"));
    }
}

TEST(Harness, CountsBytesReceived) {
    auto s = run_sh("printf abcde; read x; printf fg");
    ASSERT_TRUE(wait_for_text(s.get(), 1, 1, "abcde"));
    EXPECT_EQ(bytes_received(s.get()), 5u);
    EXPECT_EQ(received(s.get()), "abcde");
    // Clears the kept bytes along with the count. The program is blocked in read here, so nothing
    // arrives between the reset and the check for 0.
    reset_bytes_received(s.get());
    EXPECT_EQ(bytes_received(s.get()), 0u);
    send(s.get(), "\r"); // echoed as CR LF
    ASSERT_TRUE(wait_exit(s.get(), patience_ms, nullptr, nullptr));
    // Two bytes for the echoed CR LF and two for "fg".
    EXPECT_EQ(bytes_received(s.get()), 4u);
    EXPECT_EQ(received(s.get()), "\r\nfg");
}

TEST(Harness, StartsTheChildWithSignalsIgnored) {
    SessionOptions o;
    o.ignored_signals = {SIGHUP, SIGUSR1};
    // SigIgn is a mask with bit n-1 for signal n: SIGHUP 1, SIGUSR1 10.
    auto s = run_sh("awk '/SigIgn/ { print $2 }' /proc/self/status", o);
    ASSERT_TRUE(wait_exit(s.get(), patience_ms, nullptr, nullptr));
    // Bit 0 is 1 and bit 9 is 200 hex, together 201. Comparing the whole mask also shows that no
    // other signal is ignored.
    EXPECT_EQ(row_text(s.get(), 1), "0000000000000201") << screen_text(s.get());
}

TEST(Harness, ClosingTheTerminalHangsUpTheChild) {
    struct Case {
        bool hup_ignored;
        int status, signal;
    } cases[] = {
        {false, -1, SIGHUP}, // the kernel's SIGHUP ends it
        {true, 7, 0},        // else the read sees the end of input
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hup_ignored);
        SessionOptions o;
        if (c.hup_ignored) o.ignored_signals = {SIGHUP};
        // Status 7 can be reached only if read returns, and no line is ever sent, so it must have
        // been the closing that ended it.
        auto s = run_sh("printf ready; read x; exit 7", o);
        ASSERT_TRUE(wait_for_text(s.get(), 1, 1, "ready"));
        close_terminal(s.get());
        EXPECT_TRUE(output_closed(s.get()));
        int status = 0, signal = 0;
        ASSERT_TRUE(wait_exit(s.get(), patience_ms, &status, &signal));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(signal, c.signal);
        EXPECT_EQ(row_text(s.get(), 1), "ready"); // the screen stays
        send_text(s.get(), "ignored");            // nowhere to go, and no harm
    }
}

TEST(Harness, FeedsTheEmulatorAndReadsItsModes) {
    SessionOptions o;
    o.emulator_input = "\033[4 q";
    auto s = run_sh("printf ready; read x", o);
    // Checked without waiting: the emulator's input has taken effect by the time start_session
    // returns, whatever the program has printed.
    EXPECT_EQ(cursor_shape(s.get()), VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_FALSE(cursor_blink(s.get()));
    ASSERT_TRUE(wait_for_text(s.get(), 1, 1, "ready"));
    // Mode 7 is autowrap, on from the start; mode 1 is DECCKM, the application cursor keys, off
    // from the start.
    EXPECT_EQ(dec_mode(s.get(), 7), 1);
    EXPECT_EQ(dec_mode(s.get(), 1), 0);
    // These are real ESC bytes, as no shell reads this string. The letters land where the cursor
    // stands, right after "ready".
    feed_emulator(s.get(), "\033[?7l\033[?1hfed");
    EXPECT_EQ(dec_mode(s.get(), 7), 0);
    EXPECT_EQ(dec_mode(s.get(), 1), 1);
    EXPECT_EQ(row_text(s.get(), 1), "readyfed");
    EXPECT_EQ(received(s.get()), "ready"); // the emulator's input is not the program's output
    // The modes were asked of the emulator, not the program: it still waits.
    send(s.get(), "\r");
    int status = -1;
    ASSERT_TRUE(wait_exit(s.get(), patience_ms, &status, nullptr));
    EXPECT_EQ(status, 0);
}

TEST(Harness, SeesAStoppedProgram) {
    // The shell stops itself between its two outputs, so " back" can appear only after SIGCONT has
    // reached it.
    auto s = run_sh("printf ready; kill -STOP $$; printf ' back'");
    ASSERT_TRUE(wait_until(s.get(), is_stopped));
    kill_session(s.get(), SIGCONT);
    ASSERT_TRUE(wait_for_text(s.get(), 1, 1, "ready back"));
    EXPECT_FALSE(is_stopped(s.get()));
}

TEST(Harness, StopsWaitingWhenNothingCanChange) {
    auto s = run_sh("true");
    // Far sooner than the bound: the program has gone, nothing can come.
    auto begin = std::chrono::steady_clock::now();
    // The bound is ten times patience_ms and the time allowed below only one, so a wait that ran
    // to its bound would fail.
    EXPECT_FALSE(wait_for_text(s.get(), 1, 1, "never", 10 * patience_ms));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(patience_ms));

    SessionOptions o;
    o.program = "yes";
    SessionPtr busy{start_session(o)};
    // yes writes without end, so 200 ms of silence never comes and the wait gives up at its 500 ms
    // bound. The session that has ended is quiet at once or soon enough.
    EXPECT_FALSE(wait_quiet(busy.get(), 200, 500));
    EXPECT_TRUE(wait_quiet(s.get(), 200, 500));
}

} // namespace
