#include "screen/console.h"

#include <cstring>

#include "screen/backend.h"
#include "screen/errors.h"
#include "screen/key_codes.h"

namespace {

// The console at program start: blank cells in light grey on black, the
// row stride of 80 columns, the cursor at 1,1 and hidden.
Console start_state() {
    Console c{};
    c.screen.columns = screen_columns;
    for (int r = 1; r <= screen_rows; ++r)
        for (int col = 1; col <= screen_columns; ++col) {
            screen_cell(c.screen, r, col)[0] = ' ';
            screen_cell(c.screen, r, col)[1] = 7;
        }
    c.state = ConsoleState{
        .row = 1,
        .column = 1,
        .foreground = 7,
        .background = 0,
        .attribute = 7,
        .cursor_visible = false,
        .cursor_start = 6,
        .cursor_stop = 7,
    };
    return c;
}

} // namespace

Console console = start_state();
const Backend* backend = nullptr;

namespace {

std::uint8_t* cell(int row, int column) {
    return screen_cell(console.screen, row, column);
}

void check_range(int value, int low, int high, const char* where) {
    if (value < low || value > high) raise_error(error_illegal_call, where);
}

void fill_rows(int first, int last, std::uint8_t attribute) {
    for (int r = first; r <= last; ++r)
        for (int c = 1; c <= screen_columns; ++c) {
            cell(r, c)[0] = ' ';
            cell(r, c)[1] = attribute;
        }
}

// Column 1 of the next row; on rows 24 and 25 the text view scrolls instead,
// its new bottom row blank in `attribute`, and the cursor lands on row 24.
// Row 25 never moves.
void line_break(std::uint8_t attribute) {
    ConsoleState& s = console.state;
    s.column = 1;
    if (s.row < text_view_rows) {
        ++s.row;
        return;
    }
    std::memmove(cell(1, 1), cell(2, 1), (text_view_rows - 1) * screen_columns * 2);
    fill_rows(text_view_rows, text_view_rows, attribute);
    s.row = text_view_rows;
}

// How text reaches the cells: in the current colours (put_text), or as the
// operating system's console output, which keeps the colours the cells have.
enum class Output { colours, teletype };

// The attribute a scroll blanks the new row in: the console's colours, or,
// for teletype output, the attribute of the cell at the cursor (the cell
// the cursor is shown on in the pending wrap), as the PC's teletype does.
std::uint8_t blank_attribute(Output how) {
    const ConsoleState& s = console.state;
    if (how == Output::colours) return s.attribute;
    return cell(s.row, s.column > screen_columns ? screen_columns : s.column)[1];
}

void put_glyph(std::uint8_t code, Output how) {
    ConsoleState& s = console.state;
    if (s.column > screen_columns) line_break(blank_attribute(how));
    std::uint8_t* c = cell(s.row, s.column);
    c[0] = code;
    if (how == Output::colours) c[1] = s.attribute;
    ++s.column;
}

void write_text(std::string_view text, Output how) {
    ConsoleState& s = console.state;
    for (unsigned char code : text) {
        switch (code) {
        case code_bell: beep(); break;
        case code_tab:
            // Blanks up to the next column 8k + 1, at least one. In the
            // pending wrap the first blank wraps the line, so the tab ends on
            // column 9 of the next row.
            do
                put_glyph(' ', how);
            while ((s.column - 1) % 8 != 0 && s.column <= screen_columns);
            break;
        case code_line_feed:
        case code_return: line_break(blank_attribute(how)); break;
        case code_home: s.row = 1, s.column = 1; break;
        case code_form_feed: clear_screen(); break;
        case code_right:
            // Never into the pending wrap, and a pending wrap stays pending.
            if (s.column < screen_columns) ++s.column;
            break;
        case code_left:
            // In the pending wrap the cursor lands on column 80, on the glyph
            // just written there, as after any other glyph.
            if (s.column > screen_columns)
                s.column = screen_columns;
            else if (s.column > 1)
                --s.column;
            break;
        case code_up:
            // Up and down cancel the pending wrap: column 80, where it shows.
            if (s.column > screen_columns) s.column = screen_columns;
            if (s.row > 1) --s.row;
            break;
        case code_down:
            if (s.column > screen_columns) s.column = screen_columns;
            if (s.row < text_view_rows) ++s.row;
            break;
        default: put_glyph(code, how);
        }
    }
}

// A text that does not fit in what is left of the row starts on the next
// one, unless the cursor already stands in column 1.
void fit_test(std::string_view text) {
    int left = screen_columns - console.state.column + 1; // 0 in the pending wrap
    if (static_cast<int>(text.size()) > left && console.state.column != 1)
        line_break(console.state.attribute);
}

} // namespace

void reset_console() {
    console = start_state();
}

std::uint8_t cell_char(int row, int column) {
    return cell(row, column)[0];
}
std::uint8_t cell_attribute(int row, int column) {
    return cell(row, column)[1];
}

void set_color(int foreground, int background) {
    check_range(foreground, 0, 31, "set_color");
    check_range(background, 0, 15, "set_color");
    ConsoleState& s = console.state;
    s.foreground = foreground;
    s.background = background;
    s.attribute = static_cast<std::uint8_t>((background & 7) * 16 + (foreground & 15) +
                                            (foreground >= 16 ? 128 : 0));
}

void clear_screen() {
    fill_rows(1, screen_rows, console.state.attribute);
    console.state.row = 1;
    console.state.column = 1;
}

void move_cursor(int row, int column) {
    check_range(row, 1, screen_rows, "move_cursor");
    check_range(column, 1, screen_columns, "move_cursor");
    console.state.row = row;
    console.state.column = column;
}

void set_cursor_shape(std::optional<int> visible, std::optional<int> start,
                      std::optional<int> stop) {
    if (visible) check_range(*visible, 0, 1, "set_cursor_shape");
    if (start) check_range(*start, 0, 31, "set_cursor_shape");
    if (stop) check_range(*stop, 0, 31, "set_cursor_shape");
    if (stop && !start) raise_error(error_illegal_call, "set_cursor_shape");
    ConsoleState& s = console.state;
    if (visible) s.cursor_visible = *visible == 1;
    if (start) {
        s.cursor_start = *start;
        s.cursor_stop = stop ? *stop : *start;
    }
}

void put_text(std::string_view text) {
    fit_test(text);
    write_text(text, Output::colours);
}

void put_line(std::string_view text) {
    put_text(text);
    line_break(console.state.attribute);
}

void put_text_unfitted(std::string_view text) {
    write_text(text, Output::colours);
}

void put_text_plain(std::string_view text) {
    write_text(text, Output::teletype);
}

int cursor_column() {
    return console.state.column > screen_columns ? 1 : console.state.column;
}

void beep() {
    backend->beep();
}

std::string poll_key_raw() {
    return backend->read_key();
}

void present() {
    backend->present();
}

void forget_screen() {
    backend->forget_screen();
}
