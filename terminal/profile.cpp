#include "terminal/profile.h"

#include "terminal/sequences.h"

namespace {

// The PC's blinking cursors as DECSCUSR styles.
constexpr int style_blinking_block = 1;
constexpr int style_blinking_underline = 3;

// The form of colour: none below 8 colours, whatever the environment says
// (QLABELS_COLORS picks a form of colour, it adds none to a terminal without
// any); else QLABELS_COLORS=ansi or =pc; else the PC's exact values where the
// terminal takes direct colour, the terminal's palette elsewhere. Any other
// QLABELS_COLORS value is ignored, so a mistyped one leaves the automatic
// choice as it is, as an unset one does.
ColourForm colour_form(const Terminfo& db, const ColourEnvironment& environment) {
    if (db.number("colors") < 8) return ColourForm::none;
    if (environment.qlabels_colors == "ansi") return ColourForm::ansi;
    if (environment.qlabels_colors == "pc") return ColourForm::pc;
    const bool direct = environment.colorterm == "truecolor" || environment.colorterm == "24bit" ||
                        db.flag("RGB") || db.flag("Tc");
    return direct ? ColourForm::pc : ColourForm::ansi;
}

} // namespace

TerminalProfile make_profile(const Terminfo& db, bool linux_console,
                             const ColourEnvironment& environment) {
    TerminalProfile p{};
    p.addressable = !db.string("cup").empty();
    p.caps.colour = colour_form(db, environment);
    p.caps.bright_sgr = db.number("colors") >= 16 || linux_console;
    p.caps.erases_blanks = db.flag("bce") && !db.string("ech").empty();
    p.asks_cursor_style = !db.string("Ss").empty();
    if (p.asks_cursor_style) {
        p.caps.cursor_underline = db.param("Ss", style_blinking_underline);
        p.caps.cursor_half = db.param("Ss", style_blinking_block);
        p.caps.cursor_block = db.param("Ss", style_blinking_block);
        // Not Se: that is one fixed shape (a steady block in xterm and
        // tmux), not the user's. Style 0 is the terminal's own default.
        p.cursor_style_end = cursor_style(cursor_style_default);
    } else if (linux_console) {
        p.caps.cursor_underline = linux_cursor_underline;
        p.caps.cursor_half = linux_cursor_half;
        p.caps.cursor_block = linux_cursor_block;
        p.cursor_style_end = linux_cursor_default;
    }
    // Keypad mode so the keys send what terminfo lists; autowrap off so that
    // row 25 column 80 can be written without scrolling.
    p.enter = db.string("smkx") + std::string(autowrap_off);
    p.keypad_off = db.string("rmkx");
    return p;
}

std::string restore_sequence(const TerminalProfile& profile, int reported_style) {
    std::string s{sgr_reset};
    s += autowrap_on;
    if (profile.asks_cursor_style && reported_style >= 0)
        s += cursor_style(reported_style);
    else
        s += profile.cursor_style_end;
    s += profile.keypad_off;
    s += cursor_show;
    return s;
}
