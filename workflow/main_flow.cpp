#include "workflow/main_flow.h"

#include <cctype>
#include <string>
#include <string_view>

#include "editor/edit_lines.h"
#include "makewind/make_window.h"
#include "screen/command.h"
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
// - A restart while the job file is open removes it first (it was cut
//   short), so no half a job is left and the next pass creates it anew.
// - The job file is locked from its creation until it has been printed and
//   deleted: a second qlabels in the same directory is told (error 55,
//   "File already open") and starts again, never served this one's job.
// - A print command that fails (an exit status but 0 or 3, or a signal) keeps
//   the job file and what the command wrote on the screen, says so in a
//   message window (that the file is gone, if it no longer is in its
//   directory), and the program ends with status 1 after the closing
//   screen.
// - Exit status 3 is the print program's answer when the user turned down
//   printing at its question: the window says nothing was printed, as
//   asked, and the rest goes as for a failure.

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

// The first column of `text` centred in the window's painted width (the
// window and its blank border).
constexpr int centred_column(const Window& w, std::string_view text) {
    const int width = w.right_column - w.left_column + 3;
    return w.left_column - 1 + (width - static_cast<int>(text.size())) / 2;
}

constexpr std::string_view in_use_text =
    "ANOTHER QLABELS IS USING NAME.FIL, PLEASE TRY AGAIN LATER";

constexpr Message in_use = {&narrow_window, 12, centred_column(narrow_window, in_use_text),
                            in_use_text.data()};
constexpr Message disk_full = {&narrow_window, 12, 20,
                               "THIS DISKETTE IS FULL, PLEASE INSERT A NEW ONE"};
constexpr Message check_drive = {&narrow_window, 12, 32, "PLEASE CHECK DRIVE"};
constexpr Message file_not_found = {
    &wide_window, 12, 5, "FILE NOT FOUND ERROR, PLEASE COPY QX.EXE TO YOUR QUILLOTYPE DIRECTORY"};

// The message of a file or drive error; none for every other number.
const Message* message_for(int number) {
    switch (number) {
    case error_file_already_open: return &in_use;
    case error_disk_full: return &disk_full;
    case error_disk_not_ready: return &check_drive;
    case error_bad_file_number:
    case error_file_not_found:
    case error_bad_file_name:
    case error_path_not_found: return &file_not_found;
    default: return nullptr;
    }
}

// A red message window with `text` in the colours in effect, then one key,
// which is dropped; a key already waiting ends the wait at once.
void show_message(const Window& window, int row, int column, const std::string& text) {
    int top = window.top_row, left = window.left_column;
    int bottom = window.bottom_row, right = window.right_column;
    int style = 0, foreground = 15, background = 4, explode = 1, shadow = 0;
    std::string title;
    make_window(top, left, bottom, right, style, foreground, background, explode, shadow, title);
    move_cursor(row, column);
    put_line(text);
    next_key();
}

Outcome handle_run_error(int number) {
    if (number == error_abort) return Outcome::closing;
    const Message* m = message_for(number);
    if (!m) return Outcome::retry;
    discard_file(); // a job file cut short goes before the message shows
    show_message(*m->window, m->row, m->column, m->text);
    return Outcome::restart;
}

// The fatal report for an error the flow cannot go on from; a job file cut
// short is removed first.
[[noreturn]] void fatal_end(const NumberedError& e) {
    discard_file();
    fatal_report(e);
}

// An error raised while the handler runs has no handler left.
Outcome run_handler(int number) {
    try {
        return handle_run_error(number);
    } catch (const NumberedError& e) {
        fatal_end(e);
    }
}

// The print program's exit status when the user answers Esc at its
// question: nothing sent, by the user's choice.
constexpr int print_declined_status = 3;

// The print did not happen: the command's words stay on the screen, the
// job file stays on disk, and a message window says why (the user's own
// choice at status 3, else a failure) and whether the file is still there;
// after a key the closing screen, with exit status 1.
[[noreturn]] void print_not_done(const CommandOutcome& outcome) {
    // The file may have gone meanwhile (with its directory, say): the
    // message says what is there now.
    const std::string file_state = created_file_remains() ? "KEPT" : "GONE";
    std::string text;
    if (outcome.signal == 0 && outcome.exit_status == print_declined_status) {
        text = "NOTHING WAS PRINTED, AS YOU ASKED; NAME.FIL IS " + file_state;
    } else {
        const std::string how = outcome.signal != 0
                                    ? "SIGNAL " + std::to_string(outcome.signal)
                                    : "EXIT STATUS " + std::to_string(outcome.exit_status);
        text = "THE PRINT COMMAND FAILED (" + how + "); NAME.FIL IS " + file_state;
    }
    try {
        show_message(narrow_window, 12, centred_column(narrow_window, text), text);
    } catch (const NumberedError& e) {
        fatal_end(e);
    }
    forget_screen();
    show_closing_screen(1);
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
                fatal_end(e);
            case Outcome::restart: throw RestartFlow{};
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
    // No longer than the print command can carry.
    const std::string font_name =
        perform([] { return read_line("Which font -> ", false, font_name_max_length()); });
    move_cursor(20, 20);
    put_text("<ENTER> to begin printing; <ESC> to quit ");
    wait_for_enter_or_esc();

    set_color(14, 1);
    clear_screen();
    const CommandOutcome outcome = perform([&] { return run_print_command(font_name); });
    if (!command_succeeded(outcome)) print_not_done(outcome);
    perform([] { delete_file(job_file_name); });
    release_file_lock();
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
