// Every escape sequence the program sends to the terminal, in one place.
//
//   sgr_reset                ESC [ 0 m       attributes to the terminal's default
//   erase_terminal           ESC [ 0 m ESC [ H ESC [ 2 J
//                                            default attributes, cursor home, all erased
//   autowrap_off, _on        ESC [ ? 7 l/h   DECAWM
//   cursor_hide, _show       ESC [ ? 25 l/h  DECTCEM
//   cursor_style(n)          ESC [ n SP q    DECSCUSR: 1 blinking block, 3 blinking
//                                            underline, 0 the terminal's default
//   linux_cursor_underline   ESC [ ? 2 c     the Linux console's cursor size
//   linux_cursor_half        ESC [ ? 4 c
//   linux_cursor_block       ESC [ ? 8 c
//   linux_cursor_default     ESC [ ? 0 c
//   query_cursor_style       ESC P $ q SP q ESC \   DECRQSS for DECSCUSR
//   query_device_attributes  ESC [ c         primary DA, which every VT terminal answers
//   query_window_pixels      ESC [ 14 t      the window's size in pixels, answered as
//                                            ESC [ 4 ; height ; width t
//   cursor_position(r, c)    ESC [ r ; c H   CUP, 1-based
//   erase_characters(n)      ESC [ n X       ECH: n cells from the cursor blanked in the
//                                            current background (bce); the cursor stays
//   graphic_rendition(p)     ESC [ p m       SGR with the parameters p
//
//   line_feed                LF              the cursor a row down; on the last row the
//                                            screen scrolls up one
//
// SGR parameters: 0 reset, 1 bold, 5 blink, 30-37 foreground, 90-97 bright
// foreground, 40-47 background; direct colour as 38;2;r;g;b (foreground)
// and 48;2;r;g;b (background), each component 0-255.
//
// Besides these, what terminfo gives: smkx and rmkx (keypad mode) and Ss
// (cursor style). Its Se is never sent: it sets one fixed shape, not the
// user's.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view csi = "\x1b[";

inline constexpr std::string_view sgr_reset = "\x1b[0m";
inline constexpr std::string_view erase_terminal = "\x1b[0m\x1b[H\x1b[2J";
inline constexpr std::string_view autowrap_off = "\x1b[?7l";
inline constexpr std::string_view autowrap_on = "\x1b[?7h";
inline constexpr std::string_view cursor_hide = "\x1b[?25l";
inline constexpr std::string_view cursor_show = "\x1b[?25h";
inline constexpr std::string_view linux_cursor_underline = "\x1b[?2c";
inline constexpr std::string_view linux_cursor_half = "\x1b[?4c";
inline constexpr std::string_view linux_cursor_block = "\x1b[?8c";
inline constexpr std::string_view linux_cursor_default = "\x1b[?0c";
inline constexpr std::string_view query_cursor_style = "\x1bP$q q\x1b\\";
inline constexpr std::string_view query_device_attributes = "\x1b[c";
inline constexpr std::string_view query_window_pixels = "\x1b[14t";
inline constexpr std::string_view line_feed = "\n";

inline constexpr int cursor_style_default = 0;

inline constexpr int sgr_reset_parameter = 0;
inline constexpr int sgr_bold = 1;
inline constexpr int sgr_blink = 5;
inline constexpr int sgr_foreground = 30;
inline constexpr int sgr_bright_foreground = 90;
inline constexpr int sgr_background = 40;
inline constexpr int sgr_direct_foreground = 38;
inline constexpr int sgr_direct_background = 48;
inline constexpr int sgr_direct_rgb = 2; // after 38 or 48: three components follow

inline std::string cursor_style(int style) {
    return std::string(csi) + std::to_string(style) + " q";
}

inline std::string cursor_position(int row, int column) {
    return std::string(csi) + std::to_string(row) + ";" + std::to_string(column) + "H";
}

inline std::string erase_characters(int count) {
    return std::string(csi) + std::to_string(count) + "X";
}

inline std::string graphic_rendition(std::string_view parameters) {
    return std::string(csi) + std::string(parameters) + "m";
}
