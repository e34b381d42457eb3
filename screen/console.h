// The console: 25 x 80 cells of character and attribute, a cursor, the
// colours, the keyboard and the bell. The operations here change only the
// model; the terminal backend shows it (present()).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Back to the state the console starts in: blank cells, cursor at 1,1,
// hidden, the row stride of 80 columns.
void reset_console();

// The character byte of cell (row, column) of the 80-column screen; the
// attribute byte follows it.
inline std::uint8_t* screen_cell(ScreenMemory& screen, int row, int column) {
    return &screen.bytes[((row - 1) * screen_columns + (column - 1)) * 2];
}
inline const std::uint8_t* screen_cell(const ScreenMemory& screen, int row, int column) {
    return &screen.bytes[((row - 1) * screen_columns + (column - 1)) * 2];
}

// The console's own cells.
std::uint8_t cell_char(int row, int column);
std::uint8_t cell_attribute(int row, int column);

void set_color(int foreground, int background);
void clear_screen();
void move_cursor(int row, int column);
void set_cursor_shape(std::optional<int> visible = std::nullopt,
                      std::optional<int> start = std::nullopt,
                      std::optional<int> stop = std::nullopt);
void put_text(std::string_view text);
void put_line(std::string_view text);
// put_text without the fit test, in the current colours: the prompt and
// the echo of line input.
void put_text_unfitted(std::string_view text);
int cursor_column();
void beep();

// The next whole key from the backend, or "" when none is there; Ctrl+C
// is key 3 here (keyboard.h makes it the Break).
std::string poll_key_raw();
// Sends the model to the screen.
void present();
// Forgets what the screen shows (a command's words were left on it): the
// next present() clears it and sends the whole model.
void forget_screen();

// Text output as the operating system's console writes it: no fit test,
// and glyphs keep the attributes their cells already have; a scroll blanks
// the new row in the attribute of the cell at the cursor. Used by the fatal
// report.
void put_text_plain(std::string_view text);
