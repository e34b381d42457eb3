// What the terminal can do, read from its terminfo entry once at start, and
// the strings that take it into the program's modes and give it back.
#pragma once

#include <string>

#include "terminal/render.h"
#include "terminal/terminfo.h"

struct TerminalProfile {
    bool addressable; // the entry has cup: without it the screen cannot be drawn
    TerminalCaps caps;
    std::string enter;      // keypad mode on (smkx), autowrap off
    std::string keypad_off; // rmkx
    // Ss: the terminal takes DECSCUSR, so it is asked at start for the
    // user's style (DECRQSS), which the restore then sets again.
    bool asks_cursor_style;
    // What gives the cursor back when the terminal reported no style: the
    // terminal's default style (never Se, a fixed shape); the Linux
    // console's default size; nothing for a terminal that has neither.
    std::string cursor_style_end;
};

// What the environment says about colours, as the backend read it at start
// ("" for a variable that is not set).
struct ColourEnvironment {
    std::string colorterm;      // COLORTERM: truecolor or 24bit, the terminal takes direct colour
    std::string qlabels_colors; // QLABELS_COLORS: ansi or pc, the user's choice
};

// `linux_console`: TERM names the Linux console, which takes SGR 90-97 and
// its own cursor sizes whatever its entry says.
TerminalProfile make_profile(const Terminfo& db, bool linux_console,
                             const ColourEnvironment& environment);

// What gives the terminal back: attributes reset, autowrap on, the cursor's
// style (`reported_style` as the terminal reported it at start, -1 none),
// keypad mode off, and last cursor_show, which a caller may leave off when
// the cursor shows already.
std::string restore_sequence(const TerminalProfile& profile, int reported_style);
