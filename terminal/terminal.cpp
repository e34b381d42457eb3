#include "terminal/terminal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "screen/backend.h"
#include "terminal/display.h"
#include "terminal/input_queue.h"
#include "terminal/key_decoder.h"
#include "terminal/profile.h"
#include "terminal/raw_mode.h"
#include "terminal/signals.h"
#include "terminal/terminfo.h"
#include "terminal/tty.h"

namespace {

std::string terminal_read_key() {
    read_terminal_input(); // a hang-up is seen while keys are held as well
    if (too_small_for_screen()) return "";
    return next_queued_key();
}

bool terminal_wait_for_input() {
    return wait_for_terminal_input(too_small_for_screen());
}

[[noreturn]] void terminal_exit(int status) {
    present_last_frame();
    restore_terminal();
    std::exit(status);
}

void terminal_sleep_until(std::int64_t deadline) {
    timespec ts{static_cast<time_t>(deadline / 1'000'000),
                static_cast<long>(deadline % 1'000'000 * 1000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// A command gets the terminal as the user had it; the handlers leave it
// alone meanwhile (a stop, a continue).
void terminal_release() {
    command_has_terminal = 1;
    restore_terminal();
}

// Raw mode, keypad mode and autowrap off again, and the terminal shown anew
// as `keep_screen` asks; input queued before the command is dropped.
void terminal_reclaim(bool keep_screen) {
    command_has_terminal = 0;
    enter_raw_mode();
    show_after_command(keep_screen);
    drop_queued_input();
}

const Backend terminal_backend = {
    .present = present_frame,
    .read_key = terminal_read_key,
    .wait_for_input = terminal_wait_for_input,
    .beep = ring_bell,
    .now_us = monotonic_us,
    .sleep_until_us = terminal_sleep_until,
    .release_terminal = terminal_release,
    .reclaim_terminal = terminal_reclaim,
    .forget_screen = repaint_in_full,
    .exit_program = terminal_exit,
    .hang_up = end_by_hang_up,
};

[[noreturn]] void refuse(const char* message) {
    std::fprintf(stderr, "qlabels: %s\n", message);
    std::exit(1);
}

[[noreturn]] void refuse_terminal(const char* name, const char* why) {
    char message[160];
    std::snprintf(message, sizeof message, "the terminal type %.64s %s", name, why);
    refuse(message);
}

} // namespace

void start_terminal() {
    if (!isatty(tty_in) || !isatty(tty_out)) refuse("input and output must be a terminal");
    const char* name = std::getenv("TERM");
    if (!name || !*name) refuse("TERM is not set");
    if (!terminfo_setup()) refuse_terminal(name, "is not known");
    const bool linux_console = std::strncmp(name, "linux", 5) == 0;
    auto variable = [](const char* n) {
        const char* v = std::getenv(n);
        return std::string(v ? v : "");
    };
    const TerminalProfile profile = make_profile(
        terminfo_database, linux_console, {variable("COLORTERM"), variable("QLABELS_COLORS")});
    if (!profile.addressable) refuse_terminal(name, "cannot address the cursor");
    int rows = 0, columns = 0;
    if (!terminal_fits(&rows, &columns)) {
        char message[96];
        std::snprintf(message, sizeof message,
                      "the terminal must be at least 80 x 25; this one is %d x %d", columns, rows);
        refuse(message);
    }
    if (!prepare_raw_mode(profile)) refuse("cannot read the terminal modes");
    if (!open_wake_pipe()) refuse("cannot create a pipe");
    start_input(make_key_table(terminfo_string));
    start_display(profile.caps);
    install_signal_handlers();

    enter_raw_mode();
    if (profile.asks_cursor_style)
        ask_cursor_style(); // before the clear: the answers wait in raw mode
    clear_terminal();       // once: no old text beside or below the screen
    backend = &terminal_backend;
}
