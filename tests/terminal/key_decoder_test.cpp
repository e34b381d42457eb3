#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "screen/key_codes.h"
#include "terminal/key_decoder.h"

namespace {

using Caps = std::map<std::string, std::string>;

// The key strings of the terminfo entries, as infocmp shows them.
const Caps xterm_caps = {
    {"kcuu1", "\x1bOA"},    {"kcud1", "\x1bOB"},    {"kcub1", "\x1bOD"},    {"kcuf1", "\x1bOC"},
    {"khome", "\x1bOH"},    {"kend", "\x1bOF"},     {"kich1", "\x1b[2~"},   {"kdch1", "\x1b[3~"},
    {"kpp", "\x1b[5~"},     {"knp", "\x1b[6~"},     {"kLFT5", "\x1b[1;5D"}, {"kRIT5", "\x1b[1;5C"},
    {"kEND5", "\x1b[1;5F"}, {"kHOM5", "\x1b[1;5H"}, {"kcbt", "\x1b[Z"},     {"kent", "\x1bOM"},
    {"kf1", "\x1bOP"},      {"kf2", "\x1bOQ"},      {"kf3", "\x1bOR"},      {"kf4", "\x1bOS"},
    {"kf5", "\x1b[15~"},    {"kf6", "\x1b[17~"},    {"kf7", "\x1b[18~"},    {"kf8", "\x1b[19~"},
    {"kf9", "\x1b[20~"},    {"kf10", "\x1b[21~"},
};
const Caps tmux_caps = {
    {"kcuu1", "\x1bOA"},    {"kcud1", "\x1bOB"},    {"kcub1", "\x1bOD"},    {"kcuf1", "\x1bOC"},
    {"khome", "\x1b[1~"},   {"kend", "\x1b[4~"},    {"kich1", "\x1b[2~"},   {"kdch1", "\x1b[3~"},
    {"kpp", "\x1b[5~"},     {"knp", "\x1b[6~"},     {"kLFT5", "\x1b[1;5D"}, {"kRIT5", "\x1b[1;5C"},
    {"kEND5", "\x1b[1;5F"}, {"kHOM5", "\x1b[1;5H"}, {"kcbt", "\x1b[Z"},     {"kf1", "\x1bOP"},
    {"kf2", "\x1bOQ"},      {"kf3", "\x1bOR"},      {"kf4", "\x1bOS"},      {"kf5", "\x1b[15~"},
    {"kf6", "\x1b[17~"},    {"kf7", "\x1b[18~"},    {"kf8", "\x1b[19~"},    {"kf9", "\x1b[20~"},
    {"kf10", "\x1b[21~"},
};
const Caps screen_caps = {
    {"kcuu1", "\x1bOA"},  {"kcud1", "\x1bOB"}, {"kcub1", "\x1bOD"},  {"kcuf1", "\x1bOC"},
    {"khome", "\x1b[1~"}, {"kend", "\x1b[4~"}, {"kich1", "\x1b[2~"}, {"kdch1", "\x1b[3~"},
    {"kpp", "\x1b[5~"},   {"knp", "\x1b[6~"},  {"kcbt", "\x1b[Z"},   {"kf1", "\x1bOP"},
    {"kf2", "\x1bOQ"},    {"kf3", "\x1bOR"},   {"kf4", "\x1bOS"},    {"kf5", "\x1b[15~"},
    {"kf6", "\x1b[17~"},  {"kf7", "\x1b[18~"}, {"kf8", "\x1b[19~"},  {"kf9", "\x1b[20~"},
    {"kf10", "\x1b[21~"},
};
const Caps linux_caps = {
    {"kcuu1", "\x1b[A"},  {"kcud1", "\x1b[B"}, {"kcub1", "\x1b[D"},  {"kcuf1", "\x1b[C"},
    {"khome", "\x1b[1~"}, {"kend", "\x1b[4~"}, {"kich1", "\x1b[2~"}, {"kdch1", "\x1b[3~"},
    {"kpp", "\x1b[5~"},   {"knp", "\x1b[6~"},  {"kcbt", "\x1b\t"},   {"kf1", "\x1b[[A"},
    {"kf2", "\x1b[[B"},   {"kf3", "\x1b[[C"},  {"kf4", "\x1b[[D"},   {"kf5", "\x1b[[E"},
    {"kf6", "\x1b[17~"},  {"kf7", "\x1b[18~"}, {"kf8", "\x1b[19~"},  {"kf9", "\x1b[20~"},
    {"kf10", "\x1b[21~"},
};
const Caps rxvt_caps = {
    {"kcuu1", "\x1b[A"},  {"kcud1", "\x1b[B"}, {"kcub1", "\x1b[D"},  {"kcuf1", "\x1b[C"},
    {"khome", "\x1b[7~"}, {"kend", "\x1b[8~"}, {"kich1", "\x1b[2~"}, {"kdch1", "\x1b[3~"},
    {"kpp", "\x1b[5~"},   {"knp", "\x1b[6~"},  {"kLFT5", "\x1bOd"},  {"kRIT5", "\x1bOc"},
    {"kcbt", "\x1b[Z"},   {"kent", "\x1bOM"},  {"kf1", "\x1b[11~"},  {"kf2", "\x1b[12~"},
    {"kf3", "\x1b[13~"},  {"kf4", "\x1b[14~"}, {"kf5", "\x1b[15~"},  {"kf6", "\x1b[17~"},
    {"kf7", "\x1b[18~"},  {"kf8", "\x1b[19~"}, {"kf9", "\x1b[20~"},  {"kf10", "\x1b[21~"},
};
// A terminal whose strings no fallback knows, and whose Delete is a single
// byte: the table must take the former and ignore the latter.
const Caps odd_caps = {
    {"kcuu1", "\x1b[Q"}, {"kf1", "\x1b[M"}, {"kf2", "\x1bO2P"}, {"kdch1", "\x7f"}, {"kcub1", "\b"},
};
const Caps no_caps = {};

template <const Caps* caps> std::string lookup(const char* name) {
    auto it = caps->find(name);
    return it == caps->end() ? "" : it->second;
}

std::string ext(int scan) {
    return extended_key(scan);
}

constexpr int alt_o = 24, alt_open_bracket = 26, ctrl_home = 119, shift_tab = 15;

struct Sequence {
    std::string bytes;
    std::string key;
};

struct Family {
    const char* name;
    std::string (*lookup)(const char*);
    std::vector<Sequence> sequences;
};

// Keys every family shares: the vt220 editing keys and F5-F10.
const std::vector<Sequence> common = {
    {"\x1b[2~", ext(scan_insert)},  {"\x1b[3~", ext(scan_delete)},
    {"\x1b[5~", ext(scan_page_up)}, {"\x1b[6~", ext(scan_page_down)},
    {"\x1b[17~", ext(64)},          {"\x1b[18~", ext(65)},
    {"\x1b[19~", ext(66)},          {"\x1b[20~", ext(67)},
    {"\x1b[21~", ext(scan_f10)},    {"\x1b[Z", ext(shift_tab)},
};

std::vector<Sequence> with_common(std::vector<Sequence> own) {
    own.insert(own.end(), common.begin(), common.end());
    return own;
}

// xterm in both cursor-key modes, tmux, screen, the Linux console, rxvt.
const std::vector<Sequence> xterm_keys = with_common({
    {"\x1bOA", ext(scan_up)},
    {"\x1bOB", ext(scan_down)},
    {"\x1bOC", ext(scan_right)},
    {"\x1bOD", ext(scan_left)},
    {"\x1bOH", ext(scan_home)},
    {"\x1bOF", ext(scan_end)},
    {"\x1b[A", ext(scan_up)},
    {"\x1b[B", ext(scan_down)},
    {"\x1b[C", ext(scan_right)},
    {"\x1b[D", ext(scan_left)},
    {"\x1b[H", ext(scan_home)},
    {"\x1b[F", ext(scan_end)},
    {"\x1b[1;5D", ext(scan_ctrl_left)},
    {"\x1b[1;5C", ext(scan_ctrl_right)},
    {"\x1b[1;5F", ext(scan_ctrl_end)},
    {"\x1b[1;5H", ext(ctrl_home)},
    {"\x1bOP", ext(scan_f1)},
    {"\x1bOQ", ext(60)},
    {"\x1bOR", ext(61)},
    {"\x1bOS", ext(62)},
    {"\x1b[15~", ext(63)},
    {"\x1bOM", "\r"}, // keypad Enter
    {"\x1bOk", "+"},
    {"\x1bOq", "1"},
});
const std::vector<Sequence> tmux_keys = with_common({
    {"\x1bOA", ext(scan_up)},
    {"\x1b[A", ext(scan_up)},
    {"\x1bOD", ext(scan_left)},
    {"\x1b[D", ext(scan_left)},
    {"\x1b[1~", ext(scan_home)},
    {"\x1b[4~", ext(scan_end)},
    {"\x1b[1;5D", ext(scan_ctrl_left)},
    {"\x1b[1;5C", ext(scan_ctrl_right)},
    {"\x1b[1;5F", ext(scan_ctrl_end)},
    {"\x1bOP", ext(scan_f1)},
    {"\x1bOS", ext(62)},
    {"\x1b[15~", ext(63)},
});
const std::vector<Sequence> screen_keys = with_common({
    {"\x1bOB", ext(scan_down)},
    {"\x1b[B", ext(scan_down)},
    {"\x1bOC", ext(scan_right)},
    {"\x1b[C", ext(scan_right)},
    {"\x1b[1~", ext(scan_home)},
    {"\x1b[4~", ext(scan_end)},
    {"\x1b[1;5D", ext(scan_ctrl_left)},
    {"\x1b[1;5F", ext(scan_ctrl_end)},
    {"\x1bOQ", ext(60)},
    {"\x1b[15~", ext(63)},
});
const std::vector<Sequence> linux_keys = with_common({
    {"\x1b[A", ext(scan_up)},
    {"\x1b[B", ext(scan_down)},
    {"\x1b[C", ext(scan_right)},
    {"\x1b[D", ext(scan_left)},
    {"\x1b[1~", ext(scan_home)},
    {"\x1b[4~", ext(scan_end)},
    {"\x1b[[A", ext(scan_f1)},
    {"\x1b[[B", ext(60)},
    {"\x1b[[C", ext(61)},
    {"\x1b[[D", ext(62)},
    {"\x1b[[E", ext(63)},
    {"\x1b\t", ext(shift_tab)},
});
const std::vector<Sequence> rxvt_keys = with_common({
    {"\x1b[A", ext(scan_up)},
    {"\x1b[D", ext(scan_left)},
    {"\x1b[7~", ext(scan_home)},
    {"\x1b[8~", ext(scan_end)},
    {"\x1bOd", ext(scan_ctrl_left)},
    {"\x1bOc", ext(scan_ctrl_right)},
    {"\x1b[8^", ext(scan_ctrl_end)},
    {"\x1b[7^", ext(ctrl_home)},
    {"\x1b[11~", ext(scan_f1)},
    {"\x1b[12~", ext(60)},
    {"\x1b[13~", ext(61)},
    {"\x1b[14~", ext(62)},
    {"\x1b[15~", ext(63)},
    {"\x1bOM", "\r"},
});
const std::vector<Sequence> odd_keys = {
    {"\x1b[Q", ext(scan_up)},
    {"\x1b[M", ext(scan_f1)},
    {"\x1bO2P", ext(60)},
    {"\x7f", "\b"}, // still Backspace, not Delete
    {"\b", "\b"},   // not Left
    {"\x1b[A", ext(scan_up)},
};

const Family families[] = {
    {"xterm", lookup<&xterm_caps>, xterm_keys},    {"tmux", lookup<&tmux_caps>, tmux_keys},
    {"screen", lookup<&screen_caps>, screen_keys}, {"linux", lookup<&linux_caps>, linux_keys},
    {"rxvt", lookup<&rxvt_caps>, rxvt_keys},       {"odd", lookup<&odd_caps>, odd_keys},
};

struct Decoded {
    std::vector<std::string> keys; // a suspend request shows as "suspend"
    std::size_t left;              // bytes still waiting at the end
};

// Decodes key after key, as the console's queue does.
Decoded decode_all(const KeyTable& table, std::string_view input, std::int64_t age_us) {
    Decoded out{{}, 0};
    while (!input.empty()) {
        DecodedKey d = decode_key(table, input, age_us);
        if (d.used == 0) break;
        EXPECT_LE(d.used, input.size());
        if (d.suspend) {
            EXPECT_EQ(d.key, "");
            out.keys.push_back("suspend");
        }
        if (!d.key.empty()) out.keys.push_back(d.key);
        input.remove_prefix(d.used);
    }
    out.left = input.size();
    return out;
}

std::string show(std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x21 && c < 0x7F)
            text += static_cast<char>(c);
        else
            text += "\\x" + std::to_string(c);
    }
    return text;
}

TEST(KeyDecoder, EveryFamilysSequencesWholeFollowedAndInPieces) {
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        const KeyTable table = make_key_table(family.lookup);
        for (const Sequence& s : family.sequences) {
            SCOPED_TRACE(show(s.bytes));
            DecodedKey d = decode_key(table, s.bytes, 0);
            EXPECT_EQ(d.key, s.key);
            EXPECT_EQ(d.used, s.bytes.size());
            // What follows at once is the next key, not part of this one.
            d = decode_key(table, s.bytes + "x", 0);
            EXPECT_EQ(d.key, s.key);
            EXPECT_EQ(d.used, s.bytes.size());
            // A sequence cut short by the read waits for the rest.
            if (s.bytes[0] == '\x1b') {
                for (std::size_t n = 1; n < s.bytes.size(); ++n)
                    EXPECT_EQ(decode_key(table, s.bytes.substr(0, n), 0).used, 0u) << n;
            }
        }
    }
}

TEST(KeyDecoder, IncompleteInputWaitsUntilTheEscTimeThenResolves) {
    const KeyTable table = make_key_table(lookup<&linux_caps>);
    const struct Case {
        std::string bytes;
        DecodedKey after; // at esc_timeout_us
    } cases[] = {
        {"\x1b", {"\x1b", 1}},                 // the Esc key
        {"\x1b[", {ext(alt_open_bracket), 2}}, // Alt+[
        {"\x1bO", {ext(alt_o), 2}},            // Alt+O
        {"\x1b[1;5", {"", 5}},                 // a sequence cut off: swallowed
        {"\x1b[[", {"", 3}},                   // no console F key after all
        {"\x1bO5", {"", 3}},
        {"\xc3", {"", 1}}, // the start of a UTF-8 character
        {"\xe2\x94", {"", 2}},
        {"\x1b\xc3", {"", 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.bytes));
        EXPECT_EQ(decode_key(table, c.bytes, esc_timeout_us - 1).used, 0u);
        DecodedKey d = decode_key(table, c.bytes, esc_timeout_us);
        EXPECT_EQ(d.key, c.after.key);
        EXPECT_EQ(d.used, c.after.used);
    }
}

TEST(KeyDecoder, LongestEntryWins) {
    const KeyTable table{{{"\x1b[Q", ext(scan_up)}, {"\x1b[Q3", ext(61)}}};
    const struct Case {
        std::string bytes;
        std::int64_t age_us;
        DecodedKey want;
    } cases[] = {
        {"\x1b[Q3", 0, {ext(61), 4}},
        {"\x1b[Q3x", 0, {ext(61), 4}},
        {"\x1b[Q", 0, {"", 0}}, // may still become the longer one
        {"\x1b[Q", esc_timeout_us, {ext(scan_up), 3}},
        {"\x1b[Qx", 0, {ext(scan_up), 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.bytes));
        DecodedKey d = decode_key(table, c.bytes, c.age_us);
        EXPECT_EQ(d.key, c.want.key);
        EXPECT_EQ(d.used, c.want.used);
    }
}

TEST(KeyDecoder, SingleBytes) {
    const KeyTable table = make_key_table(lookup<&xterm_caps>);
    const struct Case {
        std::string bytes;
        std::string key;
    } cases[] = {
        {"\x7f", "\b"},
        {"\b", "\b"},
        {"\r", "\r"},
        {"\x03", "\x03"},
        {"\t", "\t"},
        {"\n", "\n"},
        {"\x01", "\x01"},
        {"\x19", "\x19"},
        {"\x1b", "\x1b"}, // after the Esc time
        {"a", "a"},
        {" ", " "},
        {"~", "~"},
        {"O", "O"},
        {std::string(1, '\0'), ext(3)}, // Ctrl+Space, the PC's NUL key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.bytes));
        DecodedKey d = decode_key(table, c.bytes, esc_timeout_us);
        EXPECT_EQ(d.key, c.key);
        EXPECT_EQ(d.used, 1u);
        EXPECT_FALSE(d.suspend);
    }
}

TEST(KeyDecoder, CtrlZIsASuspendRequestNotAKey) {
    const KeyTable table = make_key_table(lookup<&xterm_caps>);
    const struct Case {
        std::string bytes;
        std::vector<std::string> keys;
    } cases[] = {
        {"\x1a", {"suspend"}},
        {"a\x1a"
         "b",
         {"a", "suspend", "b"}}, // keys on both sides kept, in order
        {"\x1a\x1a", {"suspend", "suspend"}},
        {"\x1b\x1a", {"\x1b", "suspend"}}, // Esc, then Ctrl+Z: no Alt key
        {"\x1b[1;\x1a", {"suspend"}},      // a sequence broken off by it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.bytes));
        Decoded d = decode_all(table, c.bytes, 0);
        EXPECT_EQ(d.keys, c.keys);
        EXPECT_EQ(d.left, 0u);
    }
}

TEST(KeyDecoder, EscFollowedAtOnce) {
    const KeyTable table = make_key_table(lookup<&xterm_caps>);
    const struct Case {
        std::string bytes;
        std::vector<std::string> keys;
    } cases[] = {
        {"\x1bq", {ext(16)}},
        {"\x1bQ", {ext(16)}},
        {"\x1bp", {ext(25)}},
        {"\033a", {ext(30)}},
        {"\x1bL", {ext(38)}},
        {"\x1bz", {ext(44)}},
        {"\x1bm", {ext(50)}},
        {"\0331", {ext(120)}},
        {"\0330", {ext(129)}},
        {"\x1b!", {ext(120)}}, // Shift+1: the same key
        {"\x1b-", {ext(130)}},
        {"\x1b=", {ext(131)}},
        {"\x1b/", {ext(53)}},
        {"\x1b ", {" "}}, // Alt+Space is the space, as on the PC
        {"\x1b[\r", {ext(alt_open_bracket), "\r"}},
        {"\x1bO\r", {ext(alt_o), "\r"}},
        {"\x1b\x7f", {ext(14)}}, // Alt+Backspace
        {"\x1b\r", {ext(28)}},   // Alt+Enter
        {"\x1b\x1b", {"\x1b"}},  // the second still waits
        {"\033\033a", {"\x1b", ext(30)}},
        {"\x1b\x1b[A", {"\x1b", ext(scan_up)}},
        {"\x1b\x03", {"\x1b", "\x03"}}, // the Break is not lost
        {"\x1b\xc3\xa9", {}},           // Alt+é: no PC key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.bytes));
        Decoded d = decode_all(table, c.bytes, 0);
        EXPECT_EQ(d.keys, c.keys);
        EXPECT_EQ(d.left, c.bytes == "\x1b\x1b" ? 1u : 0u);
    }
}

TEST(KeyDecoder, Utf8ToCodePage437) {
    const KeyTable table = make_key_table(lookup<&no_caps>);
    const std::string no_code = ext(scan_no_code);
    const struct Case {
        std::string bytes;
        std::vector<std::string> keys;
    } cases[] = {
        {"\xc3\xa9", {"\x82"}},          // é 130
        {"\xc3\xbc", {"\x81"}},          // ü 129
        {"\xc3\x9f", {"\xe1"}},          // ß 225
        {"\xc2\xa3", {"\x9c"}},          // £ 156
        {"\xc3\x85", {"\x8f"}},          // Å 143
        {"\xc2\xbd", {"\xab"}},          // ½ 171
        {"\xe2\x94\x80", {"\xc4"}},      // ─ 196
        {"\xc2\xa0", {"\xff"}},          // no-break space 255
        {"\xe2\x8c\x82", {"\x7f"}},      // ⌂ 127
        {"\xc5\x81", {no_code}},         // Ł has no code
        {"\xe2\x82\xac", {no_code}},     // nor has €
        {"\xf0\x9f\x98\x80", {no_code}}, // nor an emoji: one key for four bytes
        {"\xe2\x86\x90", {no_code}},     // ← is code 27, which would be Esc
        {"\xe2\x99\xaa", {no_code}},     // ♪ is code 13, which would be Enter
        {"M\xc3\xbcller", {"M", "\x81", "l", "l", "e", "r"}},
        {"a\xff"
         "b\x80"
         "c",
         {"a", "b", "c"}}, // stray bytes
        {"\xc3(", {"("}},  // a lead byte without its follower
        {"\xf0\x9f\x98"
         "a",
         {"a"}},                    // an emoji broken off
        {"\xc0\xaf!", {"!"}},       // overlong
        {"\xe0\x80\xaf!", {"!"}},   // overlong
        {"\xed\xa0\x80!", {"!"}},   // a surrogate
        {"\xc3\xa9\xc3", {"\x82"}}, // the last one still waits
        // Beside Esc, Alt and NUL: Alt with a letter beyond ASCII is no PC
        // key, whether code page 437 has the letter or not; a character
        // after Alt+x, or after NUL, is typed.
        {"\x1b\xc3\xbc", {}},
        {"\x1b\xc5\x81", {}},
        {"\x1b\xf0\x9f\x98\x80"
         "a",
         {"a"}},
        {"\xc3\xbc\x1bx\xc3\xbc", {"\x81", ext(45), "\x81"}},
        {"\x1b\x1b[A\xc3\x9f", {"\x1b", ext(scan_up), "\xe1"}},
        {std::string("\0\xc3\xa9", 3), {ext(3), "\x82"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.bytes));
        Decoded d = decode_all(table, c.bytes, 0);
        EXPECT_EQ(d.keys, c.keys);
    }
    // A character cut short by the read waits for the rest; after the Esc
    // time its bytes are dropped, and it is no key at all.
    for (std::string_view whole : {"\xc3\xa9", "\xe2\x94\x80", "\xf0\x9f\x98\x80", "\x1b\xc3\xbc"})
        for (std::size_t n = 1; n < whole.size(); ++n) {
            SCOPED_TRACE(show(whole.substr(0, n)));
            EXPECT_EQ(decode_key(table, whole.substr(0, n), 0).used, 0u);
            if (whole[0] == '\x1b' && n == 1) continue; // the Esc key
            const Decoded late = decode_all(table, whole.substr(0, n), esc_timeout_us);
            EXPECT_TRUE(late.keys.empty());
            EXPECT_EQ(late.left, 0u);
        }
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    const KeyTable table = make_key_table(lookup<&xterm_caps>);
    for (std::string bytes : {
             "\x1b[1;2A",   // Shift+Up
             "\x1b[5;5~",   // Ctrl+Page Up
             "\x1b[1;5P",   // Ctrl+F1
             "\x1b[200~",   // start of a bracketed paste
             "\x1b[?1;2c",  // a device attributes report
             "\x1b[?1;2$y", // a mode report
             "\x1b[2 q",    // with an intermediate byte
             "\x1b[G",      // the Linux console's keypad 5
             "\x1bOa",      // rxvt Ctrl+Up
             "\x1bO5P",     // older xterm Ctrl+F1
             "\x1b[3$",     // rxvt Shift+Delete
             "\x1b[23$",    // rxvt Shift+F11
             "\x1b[[Z",     // no console F key
         }) {
        SCOPED_TRACE(show(bytes));
        Decoded d = decode_all(table, bytes + "x", 0);
        EXPECT_EQ(d.keys, std::vector<std::string>{"x"});
        for (std::size_t n = 1; n < bytes.size(); ++n)
            EXPECT_EQ(decode_key(table, bytes.substr(0, n), 0).used, 0u) << n;
    }
    // A sequence broken off by another ESC loses only its own bytes.
    Decoded d = decode_all(table, "\x1b[1;\x1b[A", 0);
    EXPECT_EQ(d.keys, std::vector<std::string>{ext(scan_up)});
}

TEST(KeyDecoder, APasteArrivesAsManyKeysNoneLost) {
    const KeyTable table = make_key_table(lookup<&xterm_caps>);
    const std::string line = "Müller & Söhne, Straße 7\r";
    const std::string want = "M\x81ller & S\x94hne, Stra\xe1"
                             "e 7\r";
    std::string pasted, expected;
    while (expected.size() < 200) {
        pasted += line;
        expected += want;
    }
    pasted += "\xc3\xa9";
    expected += "\x82";
    ASSERT_GT(expected.size(), 200u);
    Decoded d = decode_all(table, pasted, 0);
    std::string got;
    for (const std::string& key : d.keys)
        got += key;
    EXPECT_EQ(got, expected);
    EXPECT_EQ(d.keys.size(), expected.size());
    EXPECT_EQ(d.left, 0u);
}

} // namespace
