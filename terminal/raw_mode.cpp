#include "terminal/raw_mode.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <termios.h>

#include "terminal/sequences.h"
#include "terminal/tty.h"

volatile sig_atomic_t terminal_cursor_shown = 0;

namespace {

termios user_modes; // as the user had them, restored on every road out
termios raw_modes;
TerminalProfile profile; // set once at start, never changed

// The restore string, built before the signal handlers may need it so that
// they only write it. It ends with cursor_show, left off while the terminal
// shows the cursor already.
char restore[256];
std::size_t restore_length;

void make_raw_modes() {
    termios& raw = raw_modes;
    raw = user_modes;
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

// Builds the restore string; no signal handler sees it half written.
void set_restore(int reported_style) {
    const std::string s = restore_sequence(profile, reported_style);
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    restore_length = std::min(s.size(), sizeof restore);
    std::memcpy(restore, s.data(), restore_length);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

} // namespace

bool prepare_raw_mode(const TerminalProfile& terminal_profile) {
    if (tcgetattr(tty_in, &user_modes) < 0) return false;
    profile = terminal_profile;
    set_restore(-1);
    make_raw_modes();
    return true;
}

void set_reported_cursor_style(int style) {
    set_restore(style);
}

void enter_raw_mode() {
    tcsetattr(tty_in, TCSADRAIN, &raw_modes);
    write_all(profile.enter);
}

void restore_terminal() {
    std::size_t length = restore_length;
    if (terminal_cursor_shown && length >= cursor_show.size()) length -= cursor_show.size();
    write_all(restore, length);
    tcsetattr(tty_in, TCSADRAIN, &user_modes);
    terminal_cursor_shown = 1;
}
