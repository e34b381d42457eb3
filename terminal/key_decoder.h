// The keyboard decoder: the bytes a terminal sends, turned into PC keys.
// A key is text: an ordinary key is one character (its code page 437 code),
// an extended key is NUL followed by the PC scan code. Pure: no I/O and no
// clock; the caller passes in how old the bytes are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr std::int64_t esc_timeout_us = 25'000; // a lone Esc is Esc after this long

struct KeyEntry {
    std::string bytes; // what the terminal sends
    std::string key;   // the key text
};

// Earlier entries win over later ones with the same bytes; the decoder takes
// the longest entry that matches.
struct KeyTable {
    std::vector<KeyEntry> entries;
};

// The terminfo key strings (lookup returns "" for an absent capability) plus
// the fallbacks for xterm in both cursor-key modes, vt220, rxvt, screen/tmux
// and the Linux console. Only strings starting with ESC are taken: single
// control bytes keep their fixed meaning (127 and 8 Backspace, 3 the Break).
KeyTable make_key_table(std::string (*lookup)(const char* capname));

struct DecodedKey {
    std::string key;
    std::size_t used;
    bool suspend = false; // Ctrl+Z (byte 26): the program is to stop, as SIGTSTP stops it
};

// Decodes the front of `input` (non-empty).
// used == 0: the bytes may be the start of a longer sequence and are younger
// than esc_timeout_us (age_us = time since they arrived): wait for more.
// key == "" with used > 0: bytes swallowed (an unknown sequence, invalid
// UTF-8, Alt with a character beyond ASCII), or a suspend request.
// A UTF-8 character is one key: its code page 437 code, or scan_no_code
// where code page 437 has none (or only a control code's glyph).
DecodedKey decode_key(const KeyTable& table, std::string_view input, std::int64_t age_us);
