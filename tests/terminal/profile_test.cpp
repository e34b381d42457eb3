/*
 * Checks how make_profile turns a terminal's capabilities and the colour environment into a
 * TerminalProfile, and which bytes restore_sequence makes of that profile. Small maps stand in for
 * terminfo entries: profile_of points current at one of them and then calls make_profile with
 * fake, whose four functions look names up through that pointer. The lookups therefore depend on
 * shared state, and an entry has to be selected before any of them runs. The tests are tables of
 * cases that compare the fields and the escape sequences byte for byte.
 */
#include "terminal/profile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Entry = std::map<std::string, std::string>;

// The capabilities that matter here, as infocmp shows them.
const Entry xterm = {{"cup", "\x1b[%i%p1%d;%p2%dH"},
                     {"colors", "256"},
                     {"Ss", "\x1b[%p1%d q"},
                     {"Se", "\x1b[2 q"},
                     {"smkx", "\x1b[?1h\x1b="},
                     {"rmkx", "\x1b[?1l\x1b>"},
                     {"bce", "flag"},
                     {"ech", "\x1b[%p1%dX"}};
// Ss alone is enough for a cursor style to be set and asked for. With 8 colours and no bce or ech,
// this entry also has to come out without bright SGR codes and without erasing.
const Entry ss_without_se = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "8"}, {"Ss", "\x1b[%p1%d q"}};
const Entry linux_console = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "8"}, {"bce", "flag"}, {"ech", "\x1b[%p1%dX"}};
const Entry bce_without_ech = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "8"}, {"bce", "flag"}};
const Entry ech_without_bce = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "8"}, {"ech", "\x1b[%p1%dX"}};
const Entry vt100 = {
    {"cup", "\x1b[%i%p1%d;%p2%dH$<5>"}, {"smkx", "\x1b[?1h\x1b="}, {"rmkx", "\x1b[?1l\x1b>"}};
const Entry dumb = {};

// Null until profile_of sets it, and the lookups dereference it unchecked.
const Entry* current = nullptr;

std::string string_cap(const char* name) {
    auto it = current->find(name);
    // The map keeps the number of colours as text, so that name is held back here and reads as an
    // absent string. Building a std::string makes the comparison one of characters, not of
    // pointers.
    return it == current->end() || name == std::string("colors") ? "" : it->second;
}

int number_cap(const char* name) {
    auto it = current->find(name);
    // Absent gives -1, which lies below the 8 colours a coloured profile needs. std::stoi throws
    // on text that is no number, so a name listed as "flag" must not be asked for here.
    return it == current->end() ? -1 : std::stoi(it->second);
}

// Only Ss is ever filled in: "\E[%p1%d q".
std::string param_cap(const char* name, int parameter) {
    // The stored string decides only whether there is an answer. The answer itself is built from
    // the parameter, so 3 gives "\x1b[3 q", the underline the first test expects.
    if (string_cap(name).empty()) return "";
    return "\x1b[" + std::to_string(parameter) + " q";
}

// Booleans are listed with the value "flag".
bool flag_cap(const char* name) {
    auto it = current->find(name);
    return it != current->end() && it->second == "flag";
}

// The initialiser is positional: string, number, parameterised string, flag.
const Terminfo fake = {string_cap, number_cap, param_cap, flag_cap};

// The entry is kept by address, so it must outlive the call. The linux argument is independent of
// the entry: a case has to pass it along with linux_console.
TerminalProfile profile_of(const Entry& entry, bool linux = false,
                           const ColourEnvironment& environment = {}) {
    current = &entry;
    return make_profile(fake, linux, environment);
}

TEST(Profile, WhatEachTerminalCanDo) {
    const struct Case {
        const char* name;
        const Entry* entry;
        // Matters beside the entry: linux_console and ss_without_se both list 8 colours, yet only
        // the case with this set expects bright codes, and its underline is the console's own
        // "\x1b[?2c".
        bool linux;
        bool addressable, colours, bright, asks, erases;
        const char* underline;
        // The entry's smkx where it has one, then autowrap off, which even the dumb terminal is
        // sent.
        const char* enter;
    } cases[] = {
        {"xterm-256color", &xterm, false, true, true, true, true, true, "\x1b[3 q",
         "\x1b[?1h\x1b=\x1b[?7l"},
        {"Ss without Se, no bce (as tmux)", &ss_without_se, false, true, true, false, true, false,
         "\x1b[3 q", "\x1b[?7l"},
        {"linux", &linux_console, true, true, true, true, false, true, "\x1b[?2c", "\x1b[?7l"},
        {"bce without ech", &bce_without_ech, false, true, true, false, false, false, "",
         "\x1b[?7l"},
        {"ech without bce", &ech_without_bce, false, true, true, false, false, false, "",
         "\x1b[?7l"},
        {"vt100", &vt100, false, true, false, false, false, false, "", "\x1b[?1h\x1b=\x1b[?7l"},
        {"dumb", &dumb, false, false, false, false, false, false, "", "\x1b[?7l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalProfile p = profile_of(*c.entry, c.linux);
        EXPECT_EQ(p.addressable, c.addressable);
        // Only whether there is colour at all; FormOfColour checks which form is chosen.
        EXPECT_EQ(p.caps.colour != ColourForm::none, c.colours);
        EXPECT_EQ(p.caps.bright_sgr, c.bright);
        EXPECT_EQ(p.asks_cursor_style, c.asks);
        EXPECT_EQ(p.caps.erases_blanks, c.erases);
        EXPECT_EQ(p.caps.cursor_underline, c.underline);
        EXPECT_EQ(p.enter, c.enter);
    }
}

TEST(Profile, FormOfColour) {
    const Entry palette = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "256"}};
    const Entry rgb = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "16777216"}, {"RGB", "flag"}};
    const Entry tc = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "256"}, {"Tc", "flag"}};
    const Entry eight = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "8"}};
    // Two colours with the RGB flag: the minimum of 8 is to win over the claim of direct colour.
    const Entry few = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "2"}, {"RGB", "flag"}};
    constexpr ColourForm none = ColourForm::none, ansi = ColourForm::ansi, pc = ColourForm::pc;
    const struct Case {
        const char* name;
        const Entry* entry;
        const char* colorterm;
        const char* qlabels_colors;
        ColourForm expected;
    } cases[] = {
        {"a palette alone", &palette, "", "", ansi},
        {"8 colours", &eight, "", "", ansi},
        {"COLORTERM truecolor", &palette, "truecolor", "", pc},
        {"COLORTERM 24bit", &eight, "24bit", "", pc},
        {"COLORTERM names no direct colour", &palette, "yes", "", ansi},
        {"COLORTERM's words are exact", &palette, "TrueColor", "", ansi},
        {"terminfo RGB", &rgb, "", "", pc},
        {"terminfo Tc", &tc, "", "", pc},
        {"QLABELS_COLORS=ansi over COLORTERM", &palette, "truecolor", "ansi", ansi},
        {"QLABELS_COLORS=ansi over RGB", &rgb, "", "ansi", ansi},
        {"QLABELS_COLORS=pc on a palette", &palette, "", "pc", pc},
        {"any other QLABELS_COLORS is ignored", &palette, "", "PC", ansi},
        {"... the automatic choice stands", &rgb, "", "rgb", pc},
        {"... with COLORTERM", &palette, "24bit", "ansi ", pc},
        {"below 8 colours none, whatever the environment", &vt100, "truecolor", "pc", none},
        {"... and whatever the entry says", &few, "", "", none},
        {"the Linux console", &linux_console, "", "", ansi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The linux flag follows from the entry's address, so only the case that names
        // linux_console itself gets it.
        TerminalProfile p =
            profile_of(*c.entry, c.entry == &linux_console, {c.colorterm, c.qlabels_colors});
        EXPECT_EQ(p.caps.colour, c.expected);
    }
}

TEST(Profile, RestoreGivesTheUserTheirCursorStyle) {
    const struct Case {
        const char* name;
        const Entry* entry;
        bool linux;
        // The style number the terminal reported, or -1 for no report. 0 is a real report, the
        // default style, though both end in "\x1b[0 q" on xterm.
        int reported;
        const char* expected;
    } cases[] = {
        {"reported steady underline", &xterm, false, 4,
         "\x1b[0m\x1b[?7h\x1b[4 q\x1b[?1l\x1b>\x1b[?25h"},
        {"reported the default", &xterm, false, 0, "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?1l\x1b>\x1b[?25h"},
        // Se would be a steady block in xterm and tmux: the default instead.
        {"nothing reported, Se there", &xterm, false, -1,
         "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?1l\x1b>\x1b[?25h"},
        {"nothing reported, no Se", &ss_without_se, false, -1, "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h"},
        {"the Linux console", &linux_console, true, -1, "\x1b[0m\x1b[?7h\x1b[?0c\x1b[?25h"},
        {"a report where no style is set is not used", &vt100, false, 4,
         "\x1b[0m\x1b[?7h\x1b[?1l\x1b>\x1b[?25h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is part of the expectation: pen reset, autowrap on, cursor style, keypad mode
        // off where the entry has rmkx, and the cursor shown last.
        EXPECT_EQ(restore_sequence(profile_of(*c.entry, c.linux), c.reported), c.expected);
    }
}

} // namespace
