// The console: 25 x 80 cells of character and attribute, a cursor, the
// colours, the keyboard and the bell. The operations here change only the
// model; the terminal backend shows it (present()).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/errors.h"

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;
constexpr int text_view_rows = 24; // rows 1 to 24 scroll; row 25 never moves
constexpr int screen_bytes = screen_rows * screen_columns * 2;

// The PC's video memory: per cell a character byte then an attribute byte,
// row after row. `columns` is the row stride that direct addressing reads.
struct ScreenMemory {
    std::uint8_t bytes[screen_bytes];
    int columns;
};

struct ConsoleState {
    int row;    // 1 to 25
    int column; // 1 to 81; 81 is the pending wrap after column 80
    int foreground;
    int background;
    std::uint8_t attribute;
    bool cursor_visible;
    int cursor_start; // scan lines 0 (top) to 7 (bottom) of the cell
    int cursor_stop;
};

struct Console {
    ScreenMemory screen;
    ConsoleState state;
};

extern Console console;

// Back to the state at program start: blank cells, cursor at 1,1, hidden.
void reset_console();

std::uint8_t cell_char(int row, int column);
std::uint8_t cell_attribute(int row, int column);

// Scan codes of the extended keys the program acts on.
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
};

// An extended key as poll_key delivers it: NUL, then the scan code.
inline std::string extended_key(int scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

constexpr char key_break = 3; // Ctrl+C

void set_color(int foreground, int background);
void clear_screen();
void move_cursor(int row, int column);
void set_cursor_shape(std::optional<int> visible = std::nullopt,
                      std::optional<int> start = std::nullopt,
                      std::optional<int> stop = std::nullopt);
void put_text(std::string_view text);
void put_line(std::string_view text);
int cursor_column();
void beep();

// Keys. poll_key never waits; Ctrl+C there is the Break and ends the
// program. poll_key_raw hands Ctrl+C over as key 3, for line input.
std::string poll_key();
std::string poll_key_raw();
char wait_key();
// Blocks until a key may be there (presenting first); call it between the
// poll_key calls of every loop that waits for a key.
void wait_for_input();
// Sends the model to the screen.
void present();

// Text output that keeps the attributes the cells already have, as the
// operating system's console output does: used by the fatal report.
void put_text_plain(std::string_view text);
