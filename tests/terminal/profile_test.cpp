#include "terminal/profile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Entry = std::map<std::string, std::string>;

// The capabilities that matter here, as infocmp shows them.
const Entry xterm = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "256"},
                     {"Ss", "\x1b[%p1%d q"},         {"Se", "\x1b[2 q"},
                     {"smkx", "\x1b[?1h\x1b="},      {"rmkx", "\x1b[?1l\x1b>"}};
const Entry ss_without_se = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "8"}, {"Ss", "\x1b[%p1%d q"}};
const Entry linux_console = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"colors", "8"}};
const Entry vt100 = {
    {"cup", "\x1b[%i%p1%d;%p2%dH$<5>"}, {"smkx", "\x1b[?1h\x1b="}, {"rmkx", "\x1b[?1l\x1b>"}};
const Entry dumb = {};

const Entry* current = nullptr;

std::string string_cap(const char* name) {
    auto it = current->find(name);
    return it == current->end() || name == std::string("colors") ? "" : it->second;
}

int number_cap(const char* name) {
    auto it = current->find(name);
    return it == current->end() ? -1 : std::stoi(it->second);
}

// Only Ss is ever filled in: "\E[%p1%d q".
std::string param_cap(const char* name, int parameter) {
    if (string_cap(name).empty()) return "";
    return "\x1b[" + std::to_string(parameter) + " q";
}

const Terminfo fake = {string_cap, number_cap, param_cap};

TerminalProfile profile_of(const Entry& entry, bool linux = false) {
    current = &entry;
    return make_profile(fake, linux);
}

TEST(Profile, WhatEachTerminalCanDo) {
    const struct Case {
        const char* name;
        const Entry* entry;
        bool linux;
        bool addressable, colours, bright, asks;
        const char* underline;
        const char* enter;
    } cases[] = {
        {"xterm-256color", &xterm, false, true, true, true, true, "\x1b[3 q",
         "\x1b[?1h\x1b=\x1b[?7l"},
        {"Ss without Se", &ss_without_se, false, true, true, false, true, "\x1b[3 q", "\x1b[?7l"},
        {"linux", &linux_console, true, true, true, true, false, "\x1b[?2c", "\x1b[?7l"},
        {"vt100", &vt100, false, true, false, false, false, "", "\x1b[?1h\x1b=\x1b[?7l"},
        {"dumb", &dumb, false, false, false, false, false, "", "\x1b[?7l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalProfile p = profile_of(*c.entry, c.linux);
        EXPECT_EQ(p.addressable, c.addressable);
        EXPECT_EQ(p.caps.colours, c.colours);
        EXPECT_EQ(p.caps.bright_sgr, c.bright);
        EXPECT_EQ(p.asks_cursor_style, c.asks);
        EXPECT_EQ(p.caps.cursor_underline, c.underline);
        EXPECT_EQ(p.enter, c.enter);
    }
}

TEST(Profile, RestoreGivesTheUserTheirCursorStyle) {
    const struct Case {
        const char* name;
        const Entry* entry;
        bool linux;
        int reported;
        const char* expected;
    } cases[] = {
        {"reported steady underline", &xterm, false, 4,
         "\x1b[0m\x1b[?7h\x1b[4 q\x1b[?1l\x1b>\x1b[?25h"},
        {"reported the default", &xterm, false, 0, "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?1l\x1b>\x1b[?25h"},
        {"nothing reported: Se", &xterm, false, -1,
         "\x1b[0m\x1b[?7h\x1b[2 q\x1b[?1l\x1b>\x1b[?25h"},
        {"nothing reported, no Se", &ss_without_se, false, -1, "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h"},
        {"the Linux console", &linux_console, true, -1, "\x1b[0m\x1b[?7h\x1b[?0c\x1b[?25h"},
        {"a report where no style is set is not used", &vt100, false, 4,
         "\x1b[0m\x1b[?7h\x1b[?1l\x1b>\x1b[?25h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(restore_sequence(profile_of(*c.entry, c.linux), c.reported), c.expected);
    }
}

} // namespace
