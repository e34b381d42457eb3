#include "qlprint/show.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "qlprint/interrupt.h"
#include "terminal/query.h"

extern char** environ;

namespace {

// The longest the terminal is waited for: every terminal answers its
// device attributes at once, so only one that never does waits this long.
constexpr int answer_wait_ms = 200;
// How soon the rest of a key's sequence follows its Esc.
constexpr int sequence_wait_ms = 50;
// The question's line and the line the cursor is left on.
constexpr int question_rows = 2;
// The least rows a picture is given, however much was said above it.
constexpr int least_picture_rows = 6;

// The controlling terminal in a raw mode of the run's own while this is
// kept: no echo, keys as they come, Ctrl+C as a key; output as it was. A
// fatal signal meanwhile gives the terminal its modes back first.
struct RawTerminal {
    int fd = -1;
    termios saved{};
    bool raw = false;

    RawTerminal() { fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }
    ~RawTerminal() {
        leave();
        if (fd >= 0) close(fd);
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    bool enter() {
        if (fd < 0 || tcgetattr(fd, &saved) != 0) return false;
        termios modes = saved;
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        {
            HeldSignals held;
            restore_terminal_on_signal(fd, saved);
        }
        raw = tcsetattr(fd, TCSANOW, &modes) == 0;
        if (!raw) forget();
        return raw;
    }

    void leave() {
        if (!raw) return;
        tcsetattr(fd, TCSANOW, &saved);
        raw = false;
        forget();
    }

    static void forget() {
        HeldSignals held;
        forget_terminal_on_signal();
    }
};

// Whether fd is the run's controlling terminal, the one /dev/tty opens
// (which itself shows as a device of its own).
bool is_controlling_terminal(int fd) {
    const pid_t session = tcgetsid(fd);
    return session != -1 && session == getsid(0);
}

std::vector<std::string> environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

enum class Key { enter, no, other, interrupt, quit, gone };

// Reads what comes until the terminal is quiet for a moment.
void drain(int fd) {
    char rest[256];
    pollfd more{fd, POLLIN, 0};
    while (poll(&more, 1, sequence_wait_ms) > 0 && (more.revents & POLLIN))
        if (read(fd, rest, sizeof rest) <= 0) break;
}

// One key from the terminal in raw mode. A key is one byte that comes
// alone: more at once is a key's sequence (a cursor key, say) or a paste,
// read whole and no answer, so pasted text with a line break in it never
// prints.
Key read_key(int fd) {
    unsigned char bytes[64];
    ssize_t n = 0;
    do
        n = read(fd, bytes, sizeof bytes);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return Key::gone;
    if (n > 1) {
        drain(fd);
        return Key::other;
    }
    const unsigned char c = bytes[0];
    if (c == '\r' || c == '\n') return Key::enter;
    if (c == 'n' || c == 'N') return Key::no;
    if (c == 0x03) return Key::interrupt;
    if (c == 0x1c) return Key::quit;
    if (c != 0x1b) return Key::other;
    // An Esc alone, or the first byte of a sequence whose rest follows.
    pollfd more{fd, POLLIN, 0};
    if (poll(&more, 1, sequence_wait_ms) <= 0 || !(more.revents & POLLIN)) return Key::no;
    drain(fd);
    return Key::other;
}

// Ctrl+C and Ctrl+\ end the run as the signals they stand for would, the
// terminal's modes given back first; where the signal is ignored, the key
// is a no.
void act_on(Key key, RawTerminal& tty) {
    if (key != Key::interrupt && key != Key::quit) return;
    tty.leave();
    raise(key == Key::interrupt ? SIGINT : SIGQUIT);
}

} // namespace

ShowTerminal find_show_terminal(ShowKind kind, const char* term) {
    ShowTerminal terminal;
    auto not_shown = [&](const std::string& why) {
        terminal.note = "--show needs a terminal: " + why + "; the labels are not shown";
        return terminal;
    };
    if (!isatty(STDOUT_FILENO)) return not_shown("standard output is not one");
    if (!term || !*term) return not_shown("TERM is not set");
    if (std::strcmp(term, "dumb") == 0) return not_shown("TERM is dumb");
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0)
        return not_shown("its size cannot be read");
    RawTerminal tty;
    if (tty.fd < 0) return not_shown("there is none to answer on (/dev/tty)");

    int pixel_width = window.ws_xpixel, pixel_height = window.ws_ypixel;
    const bool pixels_unknown = pixel_width <= 0 || pixel_height <= 0;
    const bool ask_pixels = kind != ShowKind::symbols && pixels_unknown;
    bool sixels = false;
    // A terminal other than standard output's would answer for itself.
    if ((kind == ShowKind::automatic || ask_pixels) && is_controlling_terminal(STDOUT_FILENO) &&
        tty.enter()) {
        const TerminalAnswers answers = ask_terminal(tty.fd, ask_pixels, answer_wait_ms);
        tty.leave();
        sixels = answers.sixels;
        if (ask_pixels && answers.window_pixel_width > 0 && answers.window_pixel_height > 0) {
            pixel_width = answers.window_pixel_width;
            pixel_height = answers.window_pixel_height;
        }
    }

    TerminalScreen& screen = terminal.screen;
    screen.environment = environment();
    screen.kind = picture_kind(kind, sixels, screen.environment);
    screen.columns = window.ws_col;
    terminal.window_rows = window.ws_row;
    screen.rows = std::max(least_picture_rows, terminal.window_rows - question_rows);
    if (pixel_width > 0 && pixel_height > 0) {
        screen.cell_width = std::max(1, pixel_width / window.ws_col);
        screen.cell_height = std::max(1, pixel_height / window.ws_row);
    } else if (kind == ShowKind::automatic && screen.kind != ShowKind::symbols) {
        // A picture of unknown size could outgrow the window.
        screen.kind = ShowKind::symbols;
    }
    terminal.shown = true;
    return terminal;
}

bool show_picture(const ShowTerminal& terminal, const PagePicture& picture, int told_lines) {
    if (!terminal.shown || picture.pixels.empty()) return false;
    TerminalScreen screen = terminal.screen;
    screen.rows = std::max(least_picture_rows, terminal.window_rows - question_rows - told_lines);
    const TerminalPicture drawn = terminal_page(picture, screen);
    if (drawn.bytes.empty()) return false;
    std::fflush(stderr);
    // Cut short by a signal, the picture's string is ended, so that the
    // terminal does not swallow what comes after it, and its colours reset.
    {
        HeldSignals held;
        end_drawing_on_signal(STDOUT_FILENO, "\x1b\\\x1b[0m\n");
    }
    write_to(STDOUT_FILENO, drawn.bytes);
    HeldSignals held;
    forget_ending_on_signal();
    return true;
}

Answer ask_to_print(const std::string& queue) {
    RawTerminal tty;
    if (!tty.enter()) return Answer::print; // no terminal to ask: as without --show
    tcflush(tty.fd, TCIFLUSH);
    write_to(tty.fd, "qlprint: Enter prints on " + queue + ", Esc does not ");
    for (;;) {
        const Key key = read_key(tty.fd);
        act_on(key, tty);
        if (key == Key::other) continue;
        if (key == Key::gone) return Answer::hung_up;
        write_to(tty.fd, "\r\n");
        return key == Key::enter ? Answer::print : Answer::not_printed;
    }
}

void wait_for_key() {
    RawTerminal tty;
    if (!tty.enter()) return;
    tcflush(tty.fd, TCIFLUSH);
    write_to(tty.fd, "qlprint: press any key to go on ");
    const Key key = read_key(tty.fd);
    act_on(key, tty);
    if (key != Key::gone) write_to(tty.fd, "\r\n");
}
