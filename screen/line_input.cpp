#include "screen/line_input.h"

#include <algorithm>

#include "screen/console.h"
#include "screen/ending.h"
#include "screen/key_codes.h"
#include "screen/keyboard.h"

// Choices the key table leaves open:
// - Keys without a role (control codes other than the editing keys, code
//   127, Up, Down, Page Up, Page Down, function and Alt keys) sound the bell
//   and change nothing, so a stray key is noticed and never lands in the line.
// - A key that finds nothing to do (Left at the start, Right, Delete or
//   Ctrl+Right at the end, Backspace on an empty line) does nothing, quietly.
// - A word is a run of non-blanks: Ctrl+Left goes to the start of the word
//   left of the cursor, Ctrl+Right to the start of the next word (or the end).
// - Tab counts its stops of 8 from the line's first character. Blanks that
//   would pass 255 characters are left out, with the bell.
// - While a key is awaited the cursor stands on the cell of the next
//   character; when that cell lies below row 24 the text view scrolls at
//   once, as the next glyph would make it.

namespace {

struct Position {
    int row;
    int column; // 81: the pending wrap behind column 80
};

struct LineInput {
    int limit = line_input_limit; // the most characters the line may hold
    std::string text;
    int cursor = 0; // index into text, 0 to its size
    bool insert = false;
    // Character i of the line sits i cells after the start. A prompt that
    // ends on row 25 leaves `head` cells there; the rest of the line then
    // continues in the text view as a line break from row 25 takes it.
    int head = 0;
    int head_column = 1;
    int body_start = 0; // cell (row - 1) * 80 + column - 1 of character `head`
    Position after_prompt{};
    bool saved_visible = false;
    int saved_start = 0;
    int saved_stop = 0;
};

Position cell_of(const LineInput& in, int i) {
    if (i < in.head) return {screen_rows, in.head_column + i};
    const int p = in.body_start + (i - in.head);
    return {p / screen_columns + 1, p % screen_columns + 1};
}

// Scrolls the text view until cell i lies on it; the line moves up with it.
// Cells on row 25 are always in view.
void bring_into_view(LineInput& in, int i) {
    while (i >= in.head && cell_of(in, i).row > text_view_rows) {
        move_cursor(text_view_rows, 1);
        put_text_unfitted("\n");
        in.body_start -= screen_columns;
        if (in.after_prompt.row <= text_view_rows) --in.after_prompt.row;
    }
}

void go_to(LineInput& in, int i) {
    bring_into_view(in, i);
    const Position p = cell_of(in, i);
    move_cursor(p.row, p.column);
}

// Redraws cells [from, to): the line's characters, blanks past its end.
void draw(LineInput& in, int from, int to) {
    for (int i = from; i < to; ++i) {
        go_to(in, i);
        const int size = static_cast<int>(in.text.size());
        put_text_unfitted(std::string(1, i < size ? in.text[i] : ' '));
    }
}

void show_cursor_shape(const LineInput& in) {
    set_cursor_shape(1, in.insert ? 4 : in.saved_start, in.saved_stop);
}

void insert_off(LineInput& in) {
    if (!in.insert) return;
    in.insert = false;
    show_cursor_shape(in);
}

// Where text output would leave the cursor after the prompt and the line:
// behind the last character, in the pending wrap when that is column 80.
void cursor_behind_text(LineInput& in) {
    Position p = in.after_prompt;
    if (!in.text.empty()) {
        p = cell_of(in, static_cast<int>(in.text.size()) - 1);
        ++p.column;
    }
    // move_cursor refuses column 81; the pending wrap is console state.
    console.state.row = p.row;
    console.state.column = p.column;
}

// Removes `count` characters at `at` and redraws what moved, blanking the
// freed cells.
void remove_characters(LineInput& in, int at, int count) {
    const int old_size = static_cast<int>(in.text.size());
    in.text.erase(at, count);
    draw(in, at, old_size);
}

void type_character(LineInput& in, char ch) {
    const int size = static_cast<int>(in.text.size());
    const bool grows = in.insert || in.cursor == size;
    if (grows && size == in.limit) {
        beep();
        return;
    }
    if (in.insert)
        in.text.insert(in.text.begin() + in.cursor, ch);
    else if (in.cursor == size)
        in.text.push_back(ch);
    else
        in.text[in.cursor] = ch;
    draw(in, in.cursor, static_cast<int>(in.text.size()));
    ++in.cursor;
}

void tab(LineInput& in) {
    const int size = static_cast<int>(in.text.size());
    int blanks = 8 - in.cursor % 8;
    if (in.insert) {
        const int room = in.limit - size;
        if (blanks > room) {
            beep();
            blanks = room;
        }
        in.text.insert(in.cursor, blanks, ' ');
        draw(in, in.cursor, size + blanks);
    } else {
        if (in.cursor + blanks > in.limit) {
            beep();
            blanks = in.limit - in.cursor;
        }
        const int end = in.cursor + blanks;
        if (end > size) in.text.resize(end, ' ');
        std::fill(in.text.begin() + in.cursor, in.text.begin() + end, ' ');
        draw(in, in.cursor, end);
    }
    in.cursor += blanks;
}

void word_left(LineInput& in) {
    while (in.cursor > 0 && in.text[in.cursor - 1] == ' ')
        --in.cursor;
    while (in.cursor > 0 && in.text[in.cursor - 1] != ' ')
        --in.cursor;
}

void word_right(LineInput& in) {
    const int size = static_cast<int>(in.text.size());
    while (in.cursor < size && in.text[in.cursor] != ' ')
        ++in.cursor;
    while (in.cursor < size && in.text[in.cursor] == ' ')
        ++in.cursor;
}

// The Break: the cursor behind the text, the keys typed ahead dropped.
[[noreturn]] void break_input(LineInput& in) {
    cursor_behind_text(in);
    while (!poll_key_raw().empty()) {
    }
    break_ending();
}

// One key; false when it ends the input.
bool edit(LineInput& in, const std::string& key) {
    const int size = static_cast<int>(in.text.size());
    if (key.size() == 2 && key[0] == '\0') {
        switch (static_cast<unsigned char>(key[1])) {
        case scan_insert:
            in.insert = !in.insert;
            show_cursor_shape(in);
            return true;
        case scan_delete:
            if (in.cursor < size) remove_characters(in, in.cursor, 1);
            return true;
        case scan_left:
            if (in.cursor > 0) --in.cursor;
            break;
        case scan_right:
            if (in.cursor < size) ++in.cursor;
            break;
        case scan_home: in.cursor = 0; break;
        case scan_end: in.cursor = size; break;
        case scan_ctrl_left: word_left(in); break;
        case scan_ctrl_right: word_right(in); break;
        case scan_ctrl_end: remove_characters(in, in.cursor, size - in.cursor); break;
        default: beep(); return true;
        }
        insert_off(in);
        return true;
    }
    const unsigned char code = key.size() == 1 ? static_cast<unsigned char>(key[0]) : 0;
    switch (code) {
    case key_break: break_input(in);
    case key_enter: insert_off(in); return false;
    case key_esc:
        remove_characters(in, 0, size);
        in.cursor = 0;
        insert_off(in);
        return true;
    case key_backspace:
        if (in.cursor > 0)
            remove_characters(in, --in.cursor, 1);
        else if (size > 0)
            remove_characters(in, 0, 1);
        return true;
    case key_tab: tab(in); return true;
    default:
        // Codes 128 to 255 are characters too: a font name in the PC's
        // letters survives.
        if ((code >= 32 && code <= 126) || code >= 128)
            type_character(in, static_cast<char>(code));
        else
            beep();
        return true;
    }
}

} // namespace

std::string read_line(const std::string& prompt, bool line_break_after, int max_length) {
    LineInput in;
    in.limit = std::clamp(max_length, 0, line_input_limit);
    const ConsoleState& s = console.state;
    in.saved_visible = s.cursor_visible;
    in.saved_start = s.cursor_start;
    in.saved_stop = s.cursor_stop;

    put_text_unfitted(prompt);
    in.after_prompt = {s.row, s.column};
    if (s.row == screen_rows) {
        in.head = screen_columns + 1 - s.column;
        in.head_column = s.column;
        in.body_start = text_view_rows * screen_columns; // below the text view
    } else {
        in.body_start = (s.row - 1) * screen_columns + (s.column - 1);
    }

    show_cursor_shape(in);
    do
        go_to(in, in.cursor);
    while (edit(in, next_key_raw()));

    cursor_behind_text(in);
    if (line_break_after) put_line("");
    set_cursor_shape(in.saved_visible ? 1 : 0, in.saved_start, in.saved_stop);
    return in.text;
}
