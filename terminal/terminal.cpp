#include "terminal/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "screen/backend.h"
#include "screen/console.h"
#include "terminal/key_decoder.h"
#include "terminal/render.h"
#include "terminal/terminfo.h"

namespace {

constexpr int tty_in = 0;
constexpr int tty_out = 1;

struct Terminal {
    termios user_modes; // as the user had them, restored on every road out
    termios raw_modes;
    TerminalCaps caps;
    KeyTable keys;
    TerminalView view;
    std::string enter; // sent when raw mode starts: keypad mode, autowrap off
    std::string input; // bytes read but not yet decoded
    std::int64_t input_time_us;
    int bells; // rung with the next frame
    bool too_small;
    bool suspended;
    int wake[2]; // the signal handlers' wake-up pipe
};

Terminal term;

// The restore string, built at start so that signal handlers only write it.
char restore_bytes[128];
std::size_t restore_length;

volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;

std::int64_t now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000 + ts.tv_nsec / 1000;
}

void write_all(const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(tty_out, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return; // the terminal is gone: nothing more to show
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void restore_terminal() {
    write_all(restore_bytes, restore_length);
    tcsetattr(tty_in, TCSADRAIN, &term.user_modes);
}

void wake_up() {
    int saved = errno;
    char c = 0;
    [[maybe_unused]] ssize_t n = ::write(term.wake[1], &c, 1);
    errno = saved;
}

void on_fatal_signal(int sig) {
    restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_winch(int) {
    resized = 1;
    wake_up();
}

void on_tstp(int) {
    int saved = errno;
    restore_terminal();
    // SIGSTOP, not SIGTSTP again: the kernel drops a SIGTSTP sent to an
    // orphaned process group, and the program would go on in cooked mode.
    kill(getpid(), SIGSTOP);
    errno = saved;
}

// After a stop: raw mode again, and a full repaint at the next frame.
void on_cont(int) {
    int saved = errno;
    if (!term.suspended) {
        tcsetattr(tty_in, TCSADRAIN, &term.raw_modes);
        write_all(term.enter.data(), term.enter.size()); // set once at start, never changed
    }
    continued = 1;
    wake_up();
    errno = saved;
}

void on_terminate() {
    restore_terminal();
    std::abort();
}

void install(int sig, void (*handler)(int), int flags = SA_RESTART) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

bool size_ok(int* rows = nullptr, int* columns = nullptr) {
    winsize ws;
    if (ioctl(tty_out, TIOCGWINSZ, &ws) < 0) return false;
    if (rows) *rows = ws.ws_row;
    if (columns) *columns = ws.ws_col;
    return ws.ws_row >= screen_rows && ws.ws_col >= screen_columns;
}

[[noreturn]] void refuse(const char* message) {
    std::fprintf(stderr, "qlabels: %s\n", message);
    std::exit(1);
}

void read_caps() {
    const char* name = std::getenv("TERM");
    bool linux_console = name && std::strncmp(name, "linux", 5) == 0;
    terminfo_setup();
    term.caps.bright_sgr = terminfo_number("colors") >= 16 || linux_console;
    std::string restore = "\x1b[0m\x1b[?7h\x1b[?25h";
    if (!terminfo_string("Ss").empty()) {
        term.caps.cursor_underline = terminfo_param("Ss", 3);
        term.caps.cursor_half = terminfo_param("Ss", 1);
        term.caps.cursor_block = terminfo_param("Ss", 1);
        restore += "\x1b[0 q"; // the terminal's default shape, not Se's steady block
    } else if (linux_console) {
        term.caps.cursor_underline = "\x1b[?2c";
        term.caps.cursor_half = "\x1b[?4c";
        term.caps.cursor_block = "\x1b[?8c";
        restore += "\x1b[?0c";
    }
    std::string smkx = terminfo_string("smkx");
    restore += terminfo_string("rmkx");
    // Keypad mode so the keys send what terminfo lists; autowrap off so that
    // row 25 column 80 can be written without scrolling.
    term.enter = smkx + "\x1b[?7l";
    term.keys = make_key_table(terminfo_string);
    if (restore.size() > sizeof restore_bytes) restore.resize(sizeof restore_bytes);
    std::memcpy(restore_bytes, restore.data(), restore.size());
    restore_length = restore.size();
}

void make_raw_modes() {
    termios& raw = term.raw_modes;
    raw = term.user_modes;
    // No break signal, CR stays CR (Enter is 13), no parity strip, no flow
    // control, so Ctrl+S and Ctrl+Q arrive as keys.
    raw.c_iflag &= ~(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    // Output is sent exactly as built: no LF to CR LF.
    raw.c_oflag &= ~OPOST;
    raw.c_cflag |= CS8;
    // No echo, byte by byte, and no ISIG: Ctrl+C arrives as a key (the Break).
    raw.c_lflag &= ~(ECHO | ICANON | IEXTEN | ISIG);
    // read(2) returns at once with what is there; poll(2) does the waiting.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
}

void enter_raw() {
    tcsetattr(tty_in, TCSADRAIN, &term.raw_modes);
    write_all(term.enter.data(), term.enter.size());
}

// A full repaint: after a resize, a stop, or a command that wrote to the
// terminal. The whole terminal is cleared so that nothing old shows beside
// the 80 x 25 screen.
void repaint_in_full() {
    term.too_small = !size_ok();
    forget_view(term.view);
    if (!term.too_small) write_all("\x1b[0m\x1b[H\x1b[2J", 11);
}

void terminal_present() {
    if (resized || continued) {
        resized = 0;
        continued = 0;
        repaint_in_full();
    }
    if (term.too_small || term.suspended) return;
    std::string out;
    render_frame(console, term.view, term.caps, out);
    for (; term.bells > 0; --term.bells)
        out += '\a';
    if (!out.empty()) write_all(out.data(), out.size());
}

void read_available() {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(tty_in, buffer, sizeof buffer);
        if (n > 0) {
            // The Esc time runs from the arrival of the oldest byte queued.
            if (term.input.empty()) term.input_time_us = now_us();
            term.input.append(buffer, static_cast<std::size_t>(n));
            if (n < static_cast<ssize_t>(sizeof buffer)) return;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

std::string terminal_poll_key() {
    read_available();
    while (!term.input.empty()) {
        DecodedKey d = decode_key(term.keys, term.input, now_us() - term.input_time_us);
        if (d.used == 0) return ""; // the start of a sequence, still young
        term.input.erase(0, d.used);
        if (!d.key.empty()) return d.key;
    }
    return "";
}

[[noreturn]] void terminal_exit(int status) {
    restore_terminal();
    std::exit(status);
}

[[noreturn]] void terminal_hang_up() {
    restore_terminal();
    signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    std::_Exit(128 + SIGHUP);
}

bool terminal_wait_for_input() {
    int timeout_ms = -1;
    if (!term.input.empty()) {
        // Only the start of a sequence is queued: wake when the Esc time is up.
        std::int64_t left = esc_timeout_us - (now_us() - term.input_time_us);
        timeout_ms = left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
    }
    pollfd fds[2] = {{tty_in, POLLIN, 0}, {term.wake[0], POLLIN, 0}};
    int n = ::poll(fds, 2, timeout_ms);
    if (n <= 0) return true;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(term.wake[0], drain, sizeof drain) > 0) {
        }
    }
    // The terminal has gone away: there is no one left to wait for.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL) && !(fds[0].revents & POLLIN)) return false;
    return true;
}

void terminal_beep() {
    ++term.bells;
}

void terminal_sleep_until(std::int64_t deadline) {
    timespec ts{static_cast<time_t>(deadline / 1'000'000),
                static_cast<long>(deadline % 1'000'000 * 1000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

const Backend terminal_backend = {
    .present = terminal_present,
    .poll_key = terminal_poll_key,
    .wait_for_input = terminal_wait_for_input,
    .beep = terminal_beep,
    .now_us = now_us,
    .sleep_until_us = terminal_sleep_until,
    .exit_program = terminal_exit,
    .hang_up = terminal_hang_up,
};

} // namespace

void start_terminal() {
    if (!isatty(tty_in) || !isatty(tty_out)) refuse("input and output must be a terminal");
    int rows = 0, columns = 0;
    if (!size_ok(&rows, &columns)) {
        char message[96];
        std::snprintf(message, sizeof message,
                      "the terminal must be at least 80 x 25; this one is %d x %d", columns, rows);
        refuse(message);
    }
    if (tcgetattr(tty_in, &term.user_modes) < 0) refuse("cannot read the terminal modes");
    if (pipe2(term.wake, O_CLOEXEC | O_NONBLOCK) < 0) refuse("cannot create a pipe");
    read_caps();
    make_raw_modes();

    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        install(sig, on_fatal_signal, SA_RESETHAND);
    install(SIGWINCH, on_winch);
    install(SIGTSTP, on_tstp);
    install(SIGCONT, on_cont);
    std::set_terminate(on_terminate);

    enter_raw();
    write_all("\x1b[0m\x1b[H\x1b[2J", 11); // once: no old text beside or below the screen
    forget_view(term.view);
    backend = &terminal_backend;
}

void suspend_terminal() {
    term.suspended = true;
    restore_terminal();
}

void resume_terminal() {
    term.suspended = false;
    enter_raw();
    repaint_in_full();
    term.input.clear();
}
