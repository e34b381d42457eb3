// Shared helpers of the end-to-end tests: qlabels in an 80 x 25 pty.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/e2e/harness/harness.h"

// ANSI colour indices as the emulator reports them.
enum Ansi { ansi_black = 0, ansi_red = 1, ansi_blue = 4, ansi_cyan = 6, ansi_white = 7 };

// One running qlabels, ended when the test ends. It shows the terminal's
// palette (QLABELS_COLORS=ansi), so the colour indexes tests read do not
// hang on a COLORTERM in the tests' own environment; options.env may set
// QLABELS_COLORS otherwise, or unset it with an empty value.
struct Qlabels {
    Session* s = nullptr;

    // options.program, when set, runs in place of the built qlabels (a copy
    // of it elsewhere, or a program that starts it).
    explicit Qlabels(const std::string& term = "xterm-256color", SessionOptions options = {}) {
        if (options.program.empty()) options.program = QLABELS_BIN;
        options.term = term;
        options.env.insert(options.env.begin(), {"QLABELS_COLORS", "ansi"}); // later entries win
        s = start_session(options);
    }
    ~Qlabels() {
        if (s) end_session(s);
    }
    Qlabels(const Qlabels&) = delete;
    Qlabels& operator=(const Qlabels&) = delete;

    // Waits until the entry area is drawn and nothing more arrives.
    bool ready() { return s && wait_for_text(s, 10, 16, "Name:") && wait_quiet(s, 50); }

    // Waits for the exit; returns the status, or 128 + the signal.
    int exit_code(int timeout_ms = patience_ms) {
        int status = 0, sig = 0;
        if (!wait_exit(s, timeout_ms, &status, &sig)) return -1;
        return sig ? 128 + sig : status;
    }

    bool modes_restored() { return modes_equal(start_modes(s), current_modes(s)); }
};

// Row `row` of the closing screen as the program leaves it, trailing blanks
// removed.
inline std::string closing_screen_row(int row) {
    const std::string contact(29, ' ');
    const std::string rows[9] = {
        std::string(25, ' ') + " \xE2\x96\xA0 Marrowgate Label Works \xE2\x96\xA0",
        "",
        "    Thank you for using Quillotype Address Labels utility. I hope you",
        "    continue to use it.",
        "",
        contact + "Ambrose K. Tindlebury",
        contact + "Marrowgate Label Works",
        contact + "P.O. Box 0000",
        contact + "Fernhollow Springs, ZZ 00000",
    };
    return row >= 1 && row <= 9 ? rows[row - 1] : "";
}

// Types the three address lines, each ended by Enter; true once the
// confirmation is asked.
inline bool type_address(Qlabels& q, const std::string& keys) {
    if (!q.ready()) return false;
    send_text(q.s, keys);
    return wait_for_text(q.s, 17, 30, "Correct ? Y/N");
}

// Confirms the address, types the count and font, then Enter to print.
inline bool confirm_and_print(Qlabels& q, const std::string& count, const std::string& font) {
    send_text(q.s, "y");
    if (!wait_for_text(q.s, 18, 30, "How many labels ->")) return false;
    send_text(q.s, count + "\r");
    if (!wait_for_text(q.s, 19, 30, "Which font ->")) return false;
    send_text(q.s, font + "\r");
    if (!wait_for_text(q.s, 20, 20, "<ENTER> to begin printing; <ESC> to quit")) return false;
    send_text(q.s, "\r");
    return true;
}
