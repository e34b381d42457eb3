// The codes keys and texts carry: ordinary keys as one character, extended
// keys as NUL plus the PC scan code, and the control codes of text output.
#pragma once

#include <cstdint>
#include <string>

// Ordinary keys.
constexpr char key_break = 3; // Ctrl+C
constexpr char key_backspace = 8;
constexpr char key_tab = 9;
constexpr char key_enter = 13;
constexpr char key_esc = 27;

// Control codes that text output acts on; every other code is a glyph.
constexpr unsigned char code_bell = 7;
constexpr unsigned char code_tab = 9;
constexpr unsigned char code_line_feed = 10;
constexpr unsigned char code_home = 11;
constexpr unsigned char code_form_feed = 12;
constexpr unsigned char code_return = 13;
constexpr unsigned char code_right = 28;
constexpr unsigned char code_left = 29;
constexpr unsigned char code_up = 30;
constexpr unsigned char code_down = 31;

// Scan codes of the extended keys.
enum Scan : std::uint8_t {
    scan_alt_q = 16,
    scan_f1 = 59,
    scan_f10 = 68,
    scan_home = 71,
    scan_up = 72,
    scan_page_up = 73,
    scan_left = 75,
    scan_right = 77,
    scan_end = 79,
    scan_down = 80,
    scan_page_down = 81,
    scan_insert = 82,
    scan_delete = 83,
    scan_ctrl_left = 115,
    scan_ctrl_right = 116,
    scan_ctrl_end = 117,
    // No PC key: a character typed that code page 437 has no code for
    // (Ł, €, an emoji), delivered so that text input can refuse it aloud.
    scan_no_code = 255,
};

// An extended key as poll_key delivers it: NUL, then the scan code.
inline std::string extended_key(int scan) {
    return std::string{'\0', static_cast<char>(scan)};
}
