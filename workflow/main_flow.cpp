#include "workflow/main_flow.h"

#include <cctype>

#include "editor/edit_lines.h"
#include "makewind/make_window.h"
#include "screen/console.h"
#include "screen/ending.h"
#include "screen/errors.h"
#include "screen/key_codes.h"
#include "screen/keyboard.h"
#include "screen/line_input.h"
#include "screen/numbers.h"
#include "screen/textfile.h"
#include "workflow/entry_area.h"
#include "workflow/print_command.h"
#include "workflow/screens.h"

// Choices where the flow's rules leave room:
// - An error the handler answers with a retry is tried at most
//   `attempts_per_operation` times in all; one that is still there then
//   (a directory named name.fil, an interpreter that cannot start) ends the
//   program with the fatal report naming it, so nothing repeats without end.
// - A count outside -32768 to 32767 is refused at the count prompt like a
//   line with a comma ("Redo from start"), before the job file is created:
//   it is never used as another number.
// - A restart while the job file is open closes it first, so the next pass
//   creates it anew.

namespace {

const char* const fixed_line = "\\v+.09i";
constexpr int attempts_per_operation = 3;

// Thrown by the wrapper when the handler restarts the flow; caught by the
// loop of main_flow, so a restart never nests.
struct RestartFlow {};

enum class Outcome { retry, restart, closing };

struct Window {
    int top_row, left_column, bottom_row, right_column;
};
constexpr Window narrow_window = {11, 10, 13, 70};
constexpr Window wide_window = {11, 5, 13, 75};

struct Message {
    const Window* window;
    int row, column;
    const char* text;
};

constexpr Message disk_full = {&narrow_window, 12, 20,
                               "THIS DISKETTE IS FULL, PLEASE INSERT A NEW ONE"};
constexpr Message check_drive = {&narrow_window, 12, 32, "PLEASE CHECK DRIVE"};
constexpr Message file_not_found = {
    &wide_window, 12, 5, "FILE NOT FOUND ERROR, PLEASE COPY QX.EXE TO YOUR QUILLOTYPE DIRECTORY"};

// The message of a file or drive error; none for every other number.
const Message* message_for(int number) {
    switch (number) {
    case 61: return &disk_full;
    case 71: return &check_drive;
    case 52:
    case 53:
    case 64:
    case 76: return &file_not_found;
    default: return nullptr;
    }
}

// A red message window in the colours in effect, then one key, which is
// dropped; a key already waiting ends the wait at once.
void show_message(const Message& m) {
    int top = m.window->top_row, left = m.window->left_column;
    int bottom = m.window->bottom_row, right = m.window->right_column;
    int style = 0, foreground = 15, background = 4, explode = 1, shadow = 0;
    std::string title;
    make_window(top, left, bottom, right, style, foreground, background, explode, shadow, title);
    move_cursor(m.row, m.column);
    put_line(m.text);
    next_key();
}

Outcome handle_run_error(int number) {
    if (number == error_abort) return Outcome::closing;
    const Message* message = message_for(number);
    if (!message) return Outcome::retry;
    show_message(*message);
    return Outcome::restart;
}

// An error raised while the handler runs has no handler left.
Outcome run_handler(int number) {
    try {
        return handle_run_error(number);
    } catch (const NumberedError& e) {
        fatal_report(e);
    }
}

// Performs one basic operation of the flow; an error goes to the handler,
// and its decision is carried out here.
template <typename Operation> auto perform(Operation operation) -> decltype(operation()) {
    for (int attempt = 1;; ++attempt) {
        try {
            return operation();
        } catch (const NumberedError& e) {
            switch (run_handler(e.number)) {
            case Outcome::retry:
                if (attempt < attempts_per_operation) continue;
                fatal_report(e); // it closes the job file too
            case Outcome::restart:
                discard_file(); // the next pass writes the job file anew
                throw RestartFlow{};
            case Outcome::closing: show_closing_screen();
            }
        }
    }
}

void edit_address(std::vector<std::string>& lines, int insert_mode) {
    perform([&] {
        int current_row = address_first_row;
        int start_column = address_start_column;
        int mode = insert_mode;
        edit_lines(lines, current_row, start_column, mode);
    });
}

// "Correct ? Y/N " until Y; N blanks the prompt and edits again in
// overtype mode.
void confirm(std::vector<std::string>& lines) {
    for (;;) {
        set_color(14, 0);
        move_cursor(17, 30);
        put_text("Correct ? Y/N ");
        const int answer = std::toupper(static_cast<unsigned char>(wait_key()));
        if (answer == 'Y') return;
        if (answer == 'N') {
            move_cursor(17, 30);
            set_color(1, 1);
            put_line(std::string(15, ' '));
            set_color(0, 3);
            edit_address(lines, 0);
        }
    }
}

// Whether the count converts, by the conversion's own rule.
bool in_count_range(double value) {
    try {
        nearest_integer(value);
        return true;
    } catch (const NumberedError&) {
        return false;
    }
}

// The count prompt: an item of a line, asked again after "Redo from start".
std::string read_count() {
    for (;;) {
        const std::string line = perform([] { return read_line("How many labels ->  ", true); });
        std::string item;
        if (take_count_item(line, item) && in_count_range(text_to_number(item))) return item;
        put_line("");
        put_line("Redo from start");
    }
}

// Esc: the closing screen, the job file left on disk; Enter: printing.
void wait_for_enter_or_esc() {
    for (;;) {
        const char key = wait_key();
        if (key == key_esc) show_closing_screen();
        if (key == key_enter) return;
    }
}

[[noreturn]] void one_pass() {
    draw_entry_area();
    std::vector<std::string> label_lines = empty_address_lines();
    edit_address(label_lines, 1);
    confirm(label_lines);

    move_cursor(18, 30);
    const std::string count_text = read_count();
    perform([] { create_file(job_file_name); });
    const int label_count =
        perform([&] { return int{nearest_integer(text_to_number(count_text))}; });
    write_labels(label_lines, label_count);
    perform([] { close_file(); });

    move_cursor(19, 30);
    const std::string font_name = perform([] { return read_line("Which font -> ", false); });
    move_cursor(20, 20);
    put_text("<ENTER> to begin printing; <ESC> to quit ");
    wait_for_enter_or_esc();

    set_color(14, 1);
    clear_screen();
    perform([&] { run_print_command(font_name); });
    perform([] { delete_file(job_file_name); });
    show_closing_screen();
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

bool take_count_item(const std::string& line, std::string& item) {
    std::size_t i = 0;
    while (i < line.size() && blank(line[i]))
        ++i;
    if (i < line.size() && line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        item = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
        i = close == std::string::npos ? line.size() : close + 1;
    } else {
        const std::size_t comma = line.find(',', i);
        item = line.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        item.erase(item.find_last_not_of(' ') + 1);
        i = comma == std::string::npos ? line.size() : comma;
    }
    while (i < line.size() && blank(line[i]))
        ++i;
    return i == line.size();
}

void write_labels(const std::vector<std::string>& lines, int count) {
    for (int label = 1; label <= count; ++label) {
        for (const std::string& line : lines)
            perform([&] { write_line(line); });
        perform([] { write_line(fixed_line); });
    }
}

void main_flow() {
    for (;;) {
        try {
            one_pass();
        } catch (const RestartFlow&) {
            // Everything typed is gone; the next pass starts from the top.
        }
    }
}
