#include "editor/edit_lines.h"

#include <algorithm>

#include "screen/console.h"
#include "screen/errors.h"
#include "screen/key_codes.h"
#include "screen/keyboard.h"

// Where the cursor goes in three cases the key rules leave open; in each the
// cursor stays inside the current field whenever a key is awaited:
// - End with a blank at or after the cursor lands just after the line's last
//   non-blank character, never left of the cursor, never beyond the last
//   column ("ab cd" with the cursor on 'a' lands after 'd').
// - A blank typed into the last column is stored and shown; the echo's step
//   beyond the field is taken back at once, so the cursor stays on the last
//   column. The line is not full, so the user stays on it.
// - Up and Down to another line leave the column to the line entry, which
//   puts the cursor at the start column.

namespace {

struct Editor {
    std::vector<std::string>& lines;
    int& current_row;
    int& insert_mode;
    int first_row;
    int start_column;
    int count;      // number of lines
    int line_index; // 1 to count; count + 1 ends the call
};

enum class Next { same_line, other_line };

std::string& current_line(Editor& e) {
    return e.lines[e.line_index - 1];
}
int field_width(Editor& e) {
    return static_cast<int>(current_line(e).size());
}
int last_column(Editor& e) {
    return e.start_column + field_width(e) - 1;
}
// The 1-based position in the line that the cursor stands on.
int cursor_index(const Editor& e) {
    return cursor_column() - e.start_column + 1;
}

// The line without its trailing blanks; NUL is not a blank.
std::string without_trailing_blanks(const std::string& line) {
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

void go_to_line(Editor& e, int index) {
    e.line_index = index;
    e.current_row = e.first_row + index - 1;
}

// Blanks over the whole field, then the line, then the cursor to `column`.
void redraw_field(Editor& e, int column) {
    move_cursor(e.current_row, e.start_column);
    put_text(std::string(field_width(e), ' '));
    move_cursor(e.current_row, e.start_column);
    put_text(current_line(e));
    move_cursor(e.current_row, column);
}

void type_character(Editor& e, char ch) {
    std::string& line = current_line(e);
    const int width = field_width(e);
    const int column = cursor_column();
    const int index = cursor_index(e);
    if (e.insert_mode == 1 && line.back() == ' ') {
        line.insert(line.begin() + (index - 1), ch);
        line = without_trailing_blanks(line);
        line.resize(width, ' ');
        // Only the text is drawn: cells behind it keep what they show.
        move_cursor(e.current_row, e.start_column);
        put_text(without_trailing_blanks(line));
        move_cursor(e.current_row, std::min(column + 1, last_column(e)));
    } else {
        put_text(std::string(1, ch));
        line[index - 1] = ch;
        if (column == last_column(e)) move_cursor(e.current_row, column);
    }
}

// Runs after every one-character key but Enter, Backspace and Esc: a line
// whose last character is not a blank is full, and the next line follows.
Next full_line_test(Editor& e) {
    if (current_line(e).back() == ' ') return Next::same_line;
    beep();
    go_to_line(e, e.line_index + 1);
    move_cursor(e.current_row, e.start_column);
    set_cursor_shape(1);
    return Next::other_line;
}

// The printable ASCII characters and code page 437's letters and symbols
// above them (ü, é, £, ß, the box-drawing set): what a field stores as
// text. 127 (the house) and 255 (the no-break space) are not typed.
bool typed(unsigned char code) {
    return (code >= 32 && code <= 126) || (code >= 128 && code <= 254);
}

Next one_character_key(Editor& e, unsigned char code) {
    switch (code) {
    case key_esc: raise_error(error_abort, "edit_lines");
    case key_enter:
        move_cursor(e.current_row, e.start_column);
        put_text(current_line(e));
        go_to_line(e, e.line_index + 1);
        return Next::other_line;
    case key_backspace: {
        const int column = cursor_column();
        if (column == e.start_column) {
            beep();
            return Next::same_line;
        }
        std::string& line = current_line(e);
        const int index = cursor_index(e);
        line = line.substr(0, index - 2) + line.substr(index - 1) + ' ';
        redraw_field(e, column - 1);
        return Next::same_line;
    }
    default:
        if (typed(code)) type_character(e, static_cast<char>(code));
        return full_line_test(e);
    }
}

Next extended_key_pressed(Editor& e, unsigned char scan) {
    const int column = cursor_column();
    switch (scan) {
    case scan_up:
        go_to_line(e, e.line_index == 1 ? e.count : e.line_index - 1);
        return Next::other_line;
    case scan_down:
        go_to_line(e, e.line_index == e.count ? 1 : e.line_index + 1);
        return Next::other_line;
    case scan_page_up:
        if (e.line_index == 1) beep();
        go_to_line(e, 1);
        return Next::other_line;
    case scan_page_down:
        if (e.line_index == e.count) beep();
        go_to_line(e, e.count);
        return Next::other_line;
    case scan_left:
        if (column == e.start_column)
            beep();
        else
            move_cursor(e.current_row, column - 1);
        break;
    case scan_right:
        if (column == last_column(e))
            beep();
        else
            move_cursor(e.current_row, column + 1);
        break;
    case scan_home: move_cursor(e.current_row, e.start_column); break;
    case scan_end: {
        const std::string& line = current_line(e);
        const int index = cursor_index(e);
        int target = field_width(e);
        if (line.find(' ', index - 1) != std::string::npos) {
            const int after_text = static_cast<int>(without_trailing_blanks(line).size()) + 1;
            target = std::min(std::max(index, after_text), target);
        }
        move_cursor(e.current_row, e.start_column + target - 1);
        break;
    }
    case scan_insert:
        if (e.insert_mode == 0) {
            e.insert_mode = 1;
            set_cursor_shape(std::nullopt, 7, 7);
        } else if (e.insert_mode == 1) {
            e.insert_mode = 0;
            set_cursor_shape(1, 0, 7);
        }
        break;
    case scan_delete: {
        std::string& line = current_line(e);
        const int index = cursor_index(e);
        line = line.substr(0, index - 1) + line.substr(index) + ' ';
        redraw_field(e, column);
        break;
    }
    case scan_no_code: beep(); break; // a character code page 437 lacks is refused
    default: break;
    }
    return Next::same_line;
}

} // namespace

void edit_lines(std::vector<std::string>& lines, int& current_row, const int& start_column,
                int& insert_mode) {
    Editor e{
        lines, current_row, insert_mode, current_row, start_column, static_cast<int>(lines.size()),
        1};
    // A fresh start empties every line once, here: the caller shows empty
    // fields then. Later line entries change no text, so a leading blank the
    // user typed stays, and every field keeps showing its stored line.
    if (insert_mode != 0)
        for (std::string& line : lines)
            line.assign(line.size(), ' ');
    for (;;) {
        if (e.line_index > e.count) {
            move_cursor(e.current_row, e.start_column);
            return;
        }
        // Line entry: the cursor shape of the mode and the start column;
        // nothing is drawn.
        set_cursor_shape(1, insert_mode == 1 ? 7 : 0, 7);
        move_cursor(e.current_row, e.start_column);
        Next next = Next::same_line;
        while (next == Next::same_line) {
            const std::string key = next_key();
            if (key.size() >= 2 && key[0] == '\0')
                next = extended_key_pressed(e, static_cast<unsigned char>(key[1]));
            else
                next = one_character_key(e, static_cast<unsigned char>(key[0]));
        }
    }
}
