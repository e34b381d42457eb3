#include "terminal/terminal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "screen/backend.h"
#include "screen/console.h"
#include "screen/textfile.h"
#include "terminal/key_decoder.h"
#include "terminal/profile.h"
#include "terminal/render.h"
#include "terminal/replies.h"
#include "terminal/sequences.h"
#include "terminal/terminfo.h"

namespace {

constexpr int tty_in = 0;
constexpr int tty_out = 1;

// The longest the start waits for the terminal to report its cursor style.
constexpr std::int64_t answer_wait_us = 200'000;

// Every signal whose default action ends the process and that can be caught;
// the real-time signals SIGRTMIN..SIGRTMAX as well (not constants, so they
// are armed in a loop beside this table), and SIGXFSZ, which has a handler
// of its own. Each restores the terminal first.
constexpr int fatal_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// A place in the queued input where the bytes after it came later than the
// Esc time: those before it are decoded without them, as they would have
// been had they not been held.
struct Pause {
    std::size_t at;
    std::int64_t arrived_us; // when the bytes after it came
};

struct Terminal {
    termios user_modes; // as the user had them, restored on every road out
    termios raw_modes;
    TerminalProfile profile;
    KeyTable keys;
    TerminalView view;
    std::string input;          // bytes read but not yet decoded
    std::int64_t input_time_us; // when the oldest of them arrived
    std::int64_t last_input_us; // when the newest of them arrived
    std::vector<Pause> pauses;  // in order
    // Until the terminal has answered the start's device-attributes query,
    // bytes read land here first so that its answers are taken out of them;
    // what stays is the start of what may be an answer, and when it came.
    bool answers_outstanding;
    std::string replies;
    std::int64_t replies_time_us;
    int bells; // rung with the next frame
    // Smaller than 80 x 25: a line asking for room shows, and keys are read
    // but held, undecoded, until the terminal is large enough again.
    bool too_small;
    bool suspended; // a command runs: the terminal is the user's
    int wake[2];    // the signal handlers' wake-up pipe

    // The restore string, built at start so that the signal handlers only
    // write it. It ends with cursor_show, left off while the terminal shows
    // the cursor already.
    char restore[256];
    std::size_t restore_length;
    volatile sig_atomic_t cursor_shown;
    volatile sig_atomic_t resized;
    volatile sig_atomic_t continued;
    volatile sig_atomic_t hung_up; // end of file or EIO: the terminal is gone
};

Terminal term;

std::int64_t now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000 + ts.tv_nsec / 1000;
}

// Async-signal-safe.
void write_all(const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(tty_out, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EIO) term.hung_up = 1;
            return; // the terminal is gone: nothing more to show
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void write_all(std::string_view bytes) {
    write_all(bytes.data(), bytes.size());
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void restore_terminal() {
    std::size_t length = term.restore_length;
    if (term.cursor_shown && length >= cursor_show.size()) length -= cursor_show.size();
    write_all(term.restore, length);
    tcsetattr(tty_in, TCSADRAIN, &term.user_modes);
    term.cursor_shown = 1;
}

// Builds the restore string; no signal handler sees it half written.
void set_restore(int reported_style) {
    const std::string s = restore_sequence(term.profile, reported_style);
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    term.restore_length = std::min(s.size(), sizeof term.restore);
    std::memcpy(term.restore, s.data(), term.restore_length);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void wake_up() {
    int saved = errno;
    char c = 0;
    [[maybe_unused]] ssize_t n = ::write(term.wake[1], &c, 1);
    errno = saved;
}

void on_fatal_signal(int sig) {
    remove_unfinished_file(); // a job killed half way is no job
    restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig); // delivered when the handler returns
}

// The kernel sends SIGXFSZ to a program whose own write passes the file
// size limit, and that write fails with EFBIG, which the job file reports as
// the disk full: that signal is let go. Sent by anyone else, it ends the
// program as the other fatal signals do.
void on_file_size_signal(int sig, siginfo_t* info, void*) {
    if (info->si_code == SI_USER && info->si_pid == getpid()) return;
    on_fatal_signal(sig);
}

void on_winch(int) {
    term.resized = 1;
    wake_up();
}

// Gives the terminal back and stops; on_cont takes it again.
void stop_program() {
    if (!term.suspended) restore_terminal(); // else the command has the terminal
    // SIGSTOP, not SIGTSTP again: the kernel drops a SIGTSTP sent to an
    // orphaned process group, and the program would go on in cooked mode.
    kill(getpid(), SIGSTOP);
}

void on_tstp(int) {
    int saved = errno;
    stop_program();
    errno = saved;
}

// After a stop: raw mode again, and a full repaint at the next frame.
void on_cont(int) {
    int saved = errno;
    if (!term.suspended) {
        tcsetattr(tty_in, TCSADRAIN, &term.raw_modes);
        write_all(term.profile.enter); // set once at start, never changed
    }
    term.continued = 1;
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

// A signal ignored at start stays ignored: under nohup a hang-up is then
// seen on the terminal itself.
void install_fatal(int sig) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    install(sig, on_fatal_signal, SA_RESETHAND);
}

void install_handlers() {
    for (int sig : fatal_signals)
        install_fatal(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        install_fatal(sig);
    struct sigaction old;
    if (sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = on_file_size_signal;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGXFSZ, &sa, nullptr);
    }
    install(SIGWINCH, on_winch);
    install(SIGTSTP, on_tstp);
    install(SIGCONT, on_cont);
    std::set_terminate(on_terminate);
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

[[noreturn]] void refuse_terminal(const char* name, const char* why) {
    char message[160];
    std::snprintf(message, sizeof message, "the terminal type %.64s %s", name, why);
    refuse(message);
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
    write_all(term.profile.enter);
}

// The whole terminal cleared, so that nothing old shows beside the 80 x 25
// screen; the next frame is sent whole, from the cursor's home.
void clear_terminal() {
    write_all(erase_terminal);
    forget_view(term.view);
    term.view.row = 1;
    term.view.column = 1;
}

// A full repaint: after a resize, a stop, or a command that wrote to the
// terminal. On a terminal too small for the screen, the line that asks for
// room instead, drawn anew at each resize.
void repaint_in_full() {
    int rows = 0, columns = 0;
    term.too_small = !size_ok(&rows, &columns);
    if (!term.too_small) {
        clear_terminal();
        return;
    }
    std::string out;
    render_size_notice(rows, columns, out);
    write_all(out);
    forget_view(term.view);
}

void terminal_present() {
    if (term.resized || term.continued) {
        term.resized = 0;
        term.continued = 0;
        repaint_in_full();
    }
    if (term.too_small || term.suspended) return;
    std::string out;
    render_frame(console, term.view, term.profile.caps, out);
    for (; term.bells > 0; --term.bells)
        out += '\a';
    if (out.empty()) return;
    const bool shows = console.state.cursor_visible;
    if (!shows) term.cursor_shown = 0;
    write_all(out);
    if (shows) term.cursor_shown = 1;
}

void queue_input(std::string_view bytes, std::int64_t arrived_us) {
    if (bytes.empty()) return;
    // The Esc time runs from the arrival of the oldest byte queued.
    if (term.input.empty())
        term.input_time_us = arrived_us;
    else if (arrived_us - term.last_input_us >= esc_timeout_us)
        term.pauses.push_back({term.input.size(), arrived_us});
    term.last_input_us = arrived_us;
    term.input.append(bytes);
}

// Takes the first `used` bytes of the queued input; after a pause the Esc
// time runs from when the bytes after it came.
void take_input(std::size_t used) {
    term.input.erase(0, used);
    for (Pause& p : term.pauses)
        p.at -= used;
    while (!term.pauses.empty() && term.pauses.front().at == 0) {
        term.input_time_us = term.pauses.front().arrived_us;
        term.pauses.erase(term.pauses.begin());
    }
}

void drop_input() {
    term.input.clear();
    term.pauses.clear();
    term.replies.clear();
}

// Takes the terminal's answers out of what has come; the start of an answer
// waits in term.replies for the rest.
void sort_replies(std::size_t new_bytes, std::int64_t now) {
    Replies r = take_replies(term.replies);
    if (r.cursor_style >= 0) set_restore(r.cursor_style);
    if (r.device_attributes) term.answers_outstanding = false; // the last answer sent
    queue_input(r.rest, term.replies_time_us);
    if (!term.answers_outstanding) {
        queue_input(r.unfinished, term.replies_time_us);
        r.unfinished.clear();
    }
    if (r.unfinished.size() <= new_bytes) term.replies_time_us = now;
    term.replies = std::move(r.unfinished);
}

void take_bytes(std::string_view bytes) {
    const std::int64_t now = now_us();
    if (!term.answers_outstanding) {
        queue_input(bytes, now);
        return;
    }
    if (term.replies.empty()) term.replies_time_us = now;
    term.replies.append(bytes);
    sort_replies(bytes.size(), now);
}

// The start of an answer that has not gone on within the Esc time is no
// answer (a lone Esc key, most likely): it goes on as keys.
void release_stale_replies() {
    if (term.replies.empty() || now_us() - term.replies_time_us < esc_timeout_us) return;
    queue_input(term.replies, term.replies_time_us);
    term.replies.clear();
}

// Reads what is there without blocking; returns the number of bytes read.
std::size_t read_available() {
    char buffer[4096];
    std::size_t total = 0;
    for (;;) {
        ssize_t n = ::read(tty_in, buffer, sizeof buffer);
        if (n > 0) {
            take_bytes({buffer, static_cast<std::size_t>(n)});
            total += static_cast<std::size_t>(n);
            if (n < static_cast<ssize_t>(sizeof buffer)) return total;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && errno == EIO) term.hung_up = 1;
            return total;
        }
    }
}

// Asks the terminal for the user's cursor style, so that the restore sets it
// again, and waits for the answer to the device-attributes query that
// follows it (every VT terminal answers that one). Keys typed meanwhile stay
// queued; answers that come after the wait are still taken out.
void ask_cursor_style() {
    if (!term.profile.asks_cursor_style) return;
    term.answers_outstanding = true;
    write_all(std::string(query_cursor_style) + std::string(query_device_attributes));
    const std::int64_t deadline = now_us() + answer_wait_us;
    while (term.answers_outstanding && !term.hung_up) {
        const std::int64_t left = deadline - now_us();
        if (left <= 0) return;
        pollfd fd{tty_in, POLLIN, 0};
        int n = ::poll(&fd, 1, static_cast<int>((left + 999) / 1000));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || fd.revents & (POLLHUP | POLLERR | POLLNVAL)) return;
        if (read_available() == 0) return; // end of file: the wait for input will see it
    }
}

void stop_by_key() {
    if (term.suspended) return;
    stop_program();
    // on_cont has taken the terminal back; the next frame repaints it whole.
}

std::string terminal_read_key() {
    read_available(); // a hang-up is seen while keys are held as well
    if (term.too_small) return "";
    release_stale_replies();
    while (!term.input.empty()) {
        std::string_view bytes = term.input;
        std::int64_t age = now_us() - term.input_time_us;
        if (!term.pauses.empty()) {
            // Nothing came within the Esc time after these: they stand alone.
            bytes = bytes.substr(0, term.pauses.front().at);
            age = std::max(age, esc_timeout_us);
        }
        DecodedKey d = decode_key(term.keys, bytes, age);
        if (d.used == 0) return ""; // the start of a sequence, still young
        take_input(d.used);
        if (d.suspend) stop_by_key();
        if (!d.key.empty()) return d.key;
    }
    return "";
}

// On a terminal too small for the screen the last frame is drawn as far
// as it fits, with the cursor where the shell's prompt is to come.
[[noreturn]] void terminal_exit(int status) {
    terminal_present(); // a resize not seen yet is seen now
    if (term.too_small) {
        int rows = 0, columns = 0;
        size_ok(&rows, &columns);
        std::string out;
        render_clipped(console, rows, columns, term.profile.caps, out);
        write_all(out);
    }
    restore_terminal();
    std::exit(status);
}

[[noreturn]] void terminal_hang_up() {
    restore_terminal();
    signal(SIGHUP, SIG_DFL);
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &hup, nullptr);
    raise(SIGHUP);
    std::_Exit(128 + SIGHUP);
}

// Milliseconds until the Esc time of queued bytes is up; -1 nothing queued,
// or keys are held: no time runs out for them meanwhile.
int esc_wait_ms() {
    if (term.too_small) return -1;
    std::int64_t since = -1;
    if (!term.input.empty()) since = term.input_time_us;
    if (!term.replies.empty() && (since < 0 || term.replies_time_us < since))
        since = term.replies_time_us;
    if (since < 0) return -1;
    const std::int64_t left = esc_timeout_us - (now_us() - since);
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

// Hang-up: end of file, POLLHUP, POLLERR or POLLNVAL on the terminal, or EIO
// from it. Each is final, so it is reported at once and never waited on.
bool terminal_wait_for_input() {
    if (term.hung_up) return false;
    pollfd fds[2] = {{tty_in, POLLIN, 0}, {term.wake[0], POLLIN, 0}};
    int n = ::poll(fds, 2, esc_wait_ms());
    if (n < 0 && errno != EINTR) term.hung_up = 1; // the terminal cannot be waited on
    if (n <= 0) return !term.hung_up;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(term.wake[0], drain, sizeof drain) > 0) {
        }
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
        term.hung_up = 1;
    else if (fds[0].revents & POLLIN && read_available() == 0)
        term.hung_up = 1; // readable with nothing to read: end of file
    return !term.hung_up;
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

// A command gets the terminal as the user had it; the handlers leave it
// alone meanwhile (a stop, a continue).
void terminal_release() {
    term.suspended = true;
    restore_terminal();
}

// Raw mode, keypad mode and autowrap off again, the terminal cleared and the
// next frame sent whole (a resize or a stop meanwhile asks for nothing
// more); input queued before the command is dropped. With `keep_screen`
// the command's words stay: the cells are taken to show the last frame
// still, and only the pen, the cursor and its shape are sent anew.
void terminal_reclaim(bool keep_screen) {
    term.suspended = false;
    enter_raw();
    const bool resized = term.resized;
    term.resized = 0;
    term.continued = 0;
    if (keep_screen && !resized && term.view.valid && size_ok()) {
        write_all(cursor_hide);
        term.view.shown.state.cursor_visible = false;
        term.view.pen = -1;
        term.view.row = 0;
        term.view.column = 0;
        term.view.shape.clear();
    } else {
        repaint_in_full();
    }
    drop_input();
}

void terminal_forget_screen() {
    repaint_in_full();
}

const Backend terminal_backend = {
    .present = terminal_present,
    .read_key = terminal_read_key,
    .wait_for_input = terminal_wait_for_input,
    .beep = terminal_beep,
    .now_us = now_us,
    .sleep_until_us = terminal_sleep_until,
    .release_terminal = terminal_release,
    .reclaim_terminal = terminal_reclaim,
    .forget_screen = terminal_forget_screen,
    .exit_program = terminal_exit,
    .hang_up = terminal_hang_up,
};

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
    term.profile = make_profile(terminfo_database, linux_console,
                                {variable("COLORTERM"), variable("QLABELS_COLORS")});
    if (!term.profile.addressable) refuse_terminal(name, "cannot address the cursor");
    int rows = 0, columns = 0;
    if (!size_ok(&rows, &columns)) {
        char message[96];
        std::snprintf(message, sizeof message,
                      "the terminal must be at least 80 x 25; this one is %d x %d", columns, rows);
        refuse(message);
    }
    if (tcgetattr(tty_in, &term.user_modes) < 0) refuse("cannot read the terminal modes");
    if (pipe2(term.wake, O_CLOEXEC | O_NONBLOCK) < 0) refuse("cannot create a pipe");
    term.keys = make_key_table(terminfo_string);
    set_restore(-1);
    make_raw_modes();
    install_handlers();

    enter_raw();
    ask_cursor_style(); // before the clear: the answers wait in raw mode
    clear_terminal();   // once: no old text beside or below the screen
    backend = &terminal_backend;
}
