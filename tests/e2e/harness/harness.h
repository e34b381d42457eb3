// End-to-end test harness: runs a program in a real pseudo-terminal, feeds
// everything it writes to a libvterm terminal emulator and lets a test read
// the emulated screen, cursor and terminal modes back.
//
// Rows and columns are 1-based throughout. All waiting is done with poll(2)
// on the pty (and on the child), so output is drained continuously and no
// call sleeps for a fixed time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <utility>
#include <vector>
#include <vterm.h>

struct SessionOptions {
    // Program to run: a relative path is taken from the harness's directory
    // (not cwd below); a name without '/' is looked up on the child's PATH.
    std::string program;
    std::vector<std::string> args;       // argv[1..]
    std::string term = "xterm-256color"; // TERM for the child
    // Extra or overridden environment variables; an empty value unsets the
    // variable. LINES and COLUMNS are always removed first so the child sees
    // the pty's window size.
    std::vector<std::pair<std::string, std::string>> env;
    std::string cwd; // working directory ("" = current)
    int rows = 25, columns = 80;
    // The window's size in pixels (ws_xpixel, ws_ypixel), kept on resize;
    // 0 where the terminal does not say.
    int pixel_width = 0, pixel_height = 0;
    bool stdin_null = false;  // child stdin from /dev/null instead of the pty
    bool stdout_null = false; // child stdout to /dev/null instead of the pty
    // Signals the child starts with ignored (as nohup leaves SIGHUP); every
    // other signal has its default disposition.
    std::vector<int> ignored_signals;
    // Bytes the emulator takes before any of the program's output, as if an
    // earlier program had left them: a cursor style, say.
    std::string emulator_input;
    // False: the emulator's answers to queries never reach the program, as
    // with a terminal that does not answer.
    bool answer_queries = true;
};

struct Cell {
    std::string text;     // UTF-8; " " for an empty cell, "" for the right half of a wide character
    int fg = -1, bg = -1; // indexed colour 0-255; -1 the default colour; -2 a direct RGB colour
    int fg_rgb = -1, bg_rgb = -1; // a direct RGB colour as 0xRRGGBB; -1 indexed or default
    bool blink = false, bold = false, reverse = false;
};

struct Session;

// Starts the program on a new pty with a sane cooked termios (ICANON, ECHO,
// ISIG, the usual control characters) and the requested window size. The
// child is a session leader with the pty as its controlling terminal, has
// default signal dispositions and no other open descriptors. If the program
// cannot be run the child prints a message to the pty and exits with 127.
// Returns nullptr only if the pty or the process could not be created.
Session* start_session(const SessionOptions& options);
// Kills the program (SIGKILL to its process group) if it is still running,
// reaps it and frees everything.
void end_session(Session* s);
// Owning handle: SessionPtr s{start_session(options)}; ends the session on scope exit.
struct SessionEnd {
    void operator()(Session* s) const { end_session(s); }
};
using SessionPtr = std::unique_ptr<Session, SessionEnd>;

// Raw bytes to the program's terminal, written completely (output is drained
// meanwhile). Bytes that cannot be delivered within 5 s, or after the pty
// closed, are dropped.
void send(Session* s, std::string_view bytes);
// A key as the terminal sends it, honouring the modes the program set (e.g.
// application cursor keys).
void send_key(Session* s, VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
// F1..F12 as a VTermKey (VTERM_KEY_FUNCTION(n) is an int).
inline VTermKey function_key(int n) {
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(n));
}
// One character with modifiers as the terminal sends it (Ctrl+a is 0x01,
// Alt+x is ESC x).
void send_char(Session* s, uint32_t c, VTermModifier mod = VTERM_MOD_NONE);
// Each character of the UTF-8 text as typed.
void send_text(Session* s, std::string_view utf8);

// How long a wait gives the program before the test calls it stuck. The
// slowest wait of the suite (qlprint drawing a page in the terminal, then
// ending) took 4.2 s under the sanitizers on two cores that four other
// busy loops shared; 60 s is fourteen times that. A wait returns the
// moment its condition holds, so the bound costs nothing while the program
// works.
constexpr int patience_ms = 60000;

// Waits up to timeout_ms for output, then reads all that is available and
// feeds it to the emulator. False if nothing came (or the pty has closed).
bool pump(Session* s, int timeout_ms);
// Pumps until cond holds, looked at after each read and every 10 ms
// between. False on timeout, or when the pty closed and cond still does
// not hold.
bool wait_until(Session* s, const std::function<bool(Session*)>& cond,
                int timeout_ms = patience_ms);
// Waits until the screen shows utf8 starting at (row, column).
bool wait_for_text(Session* s, int row, int column, std::string_view utf8,
                   int timeout_ms = patience_ms);
// Pumps until nothing has arrived for quiet_ms. False if output kept coming
// for timeout_ms.
bool wait_quiet(Session* s, int quiet_ms, int timeout_ms = 10000);
// Waits until the program has read all that was sent to its terminal and
// waits in read(2) on it for more: a key sent then is read on its own, and
// what the bytes before it did is done. The terminal's input queue is
// looked at through its slave side (in canonical mode it counts whole
// lines only); the program's system call in /proc. False on timeout, or
// once the program has ended.
bool wait_reading(Session* s, int timeout_ms = patience_ms);
// True once the pty has reported end of output (all of the child's terminal
// descriptors are closed).
bool output_closed(Session* s);
// Closes the pty's master side, as a terminal window that is closed does: the
// program's terminal hangs up (the kernel sends its session SIGHUP). The
// emulator keeps what it showed; nothing more is read or sent, and
// current_modes no longer reports anything.
void close_terminal(Session* s);
// Bytes to the emulator as if the program had written them (what another
// program shows while this one is stopped, say).
void feed_emulator(Session* s, std::string_view bytes);

Cell cell_at(Session* s, int row, int column); // blank cell outside the screen
std::string row_text(Session* s, int row);     // trailing blanks removed
std::string screen_text(Session* s);           // every row as row_text, each followed by '\n'
int screen_rows(Session* s);
int screen_columns(Session* s);

int cursor_row(Session* s);
int cursor_column(Session* s);
bool cursor_visible(Session* s);
int cursor_shape(Session* s); // VTERM_PROP_CURSORSHAPE_BLOCK, _UNDERLINE or _BAR_LEFT
bool cursor_blink(Session* s);
int alt_screen_switches(Session* s); // times the program entered the alternate screen
bool alt_screen_active(Session* s);
int bell_count(Session* s); // BEL characters received
// The emulator's DEC private mode `mode` (7 autowrap, 1 application cursor
// keys, 25 cursor visible), asked as a program asks it (DECRQM): 1 set,
// 0 reset, -1 unknown. Call it between whole sequences of output, e.g.
// after wait_quiet or the exit.
int dec_mode(Session* s, int mode);

std::size_t bytes_received(Session* s); // total bytes the program wrote to the pty
std::string received(Session* s);       // those bytes themselves
void reset_bytes_received(Session* s);  // both start again from nothing

// Waits for the program to exit and reaps it, pumping its output meanwhile.
// status: exit code, or -1 if killed by a signal; signal: the terminating
// signal or 0. Either pointer may be null. False on timeout (the program keeps
// running). Repeated calls after the exit report the same result.
bool wait_exit(Session* s, int timeout_ms, int* status, int* signal);
bool has_exited(Session* s); // reaps without waiting
bool is_stopped(Session* s); // the program is stopped (SIGSTOP, SIGTSTP) and not yet continued
void kill_session(Session* s, int signal);
// Sets the pty's window size (the child gets SIGWINCH) and the emulator's.
void resize(Session* s, int rows, int columns);

struct termios start_modes(Session* s);   // the modes the pty had when the program started
struct termios current_modes(Session* s); // the pty's modes now; valid after the exit as well
// Compares the flag words and the control characters a program may change.
bool modes_equal(const struct termios& a, const struct termios& b);
std::string describe_modes(const struct termios& t); // for failure messages

pid_t session_pid(Session* s);
