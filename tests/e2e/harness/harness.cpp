#include "tests/e2e/harness/harness.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct Session {
    pid_t pid = -1;
    int master = -1;
    int pidfd = -1; // readable once the child exits; -1 if the kernel has no pidfd
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    int rows = 0, columns = 0;
    int pixel_width = 0, pixel_height = 0;

    // Kept equal to received.size(): read_available grows both and reset_bytes_received clears
    // both.
    std::size_t bytes = 0;
    std::string received; // the bytes themselves
    bool answer_queries = true;
    bool eof = false; // the master reported end of output
    bool reaped = false;
    // Meaningful once reaped is true. A normal exit gives a code and signal 0, a fatal signal
    // gives -1 and its number; -1 with 0 remains if the status could not be collected.
    int exit_status = -1, exit_signal = 0;

    bool cursor_visible = true;
    int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool cursor_blink = true;
    bool alt_active = false;
    // Counts entries into the alternate screen, not departures from it.
    int alt_switches = 0;
    int bells = 0;

    std::string pending; // bytes the terminal still has to send to the program
    // Read back from the pty before the fork, so it holds what the kernel stored and nothing the
    // program changed.
    struct termios start {};
};

namespace {

using Clock = std::chrono::steady_clock;

// Upper bound on what one pump reads, so a program that writes without pause
// still lets the caller look at the screen.
constexpr std::size_t kMaxReadPerPump = 16 * 1024;
constexpr int kSendTimeoutMs = patience_ms;
// Poll interval used only when the kernel cannot signal the child's exit.
constexpr int kExitTickMs = 10;
// How often a wait looks at its condition while no output comes: some
// change without a byte of output (the terminal's modes, a stopped child).
constexpr int kConditionTickMs = 10;

Clock::time_point deadline_after(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

// Time left in whole milliseconds, never negative, because poll takes a negative timeout as "wait
// forever". Rounding up matters too: 0.2 ms left gives 1, so 0 means the deadline has really
// passed and callers don't spin through the last fraction with zero timeouts.
int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// --- libvterm callbacks -------------------------------------------------

int on_settermprop(VTermProp prop, VTermValue* val, void* user) {
    auto* s = static_cast<Session*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: s->cursor_visible = val->boolean != 0; break;
    case VTERM_PROP_CURSORBLINK: s->cursor_blink = val->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: s->cursor_shape = val->number; break;
    case VTERM_PROP_ALTSCREEN:
        // Counted on the change from main to alternate only, so a program that sets the mode twice
        // without leaving adds one. The test must come before alt_active is updated.
        if (val->boolean && !s->alt_active) ++s->alt_switches;
        s->alt_active = val->boolean != 0;
        break;
    default: break;
    }
    // The screen layer has already done its own work (switching buffers);
    // returning 1 lets the state record the property, as without callbacks.
    return 1;
}

int on_bell(void* user) {
    ++static_cast<Session*>(user)->bells;
    return 1;
}

// Called while libvterm parses input or a key; the bytes are written to the
// pty afterwards so the parser is never re-entered.
void on_output(const char* bytes, size_t len, void* user) {
    static_cast<Session*>(user)->pending.append(bytes, len);
}

// Filled by position, so the entries must follow the member order of VTermScreenCallbacks; a null
// entry means the event is not reported. libvterm keeps the pointer, hence an object with static
// lifetime.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, on_settermprop, on_bell, nullptr, nullptr, nullptr,
};

// --- pty I/O ------------------------------------------------------------

// Writes as much of the pending bytes as the pty takes without blocking.
void flush_some(Session* s) {
    while (!s->pending.empty()) {
        ssize_t n = write(s->master, s->pending.data(), s->pending.size());
        if (n > 0) {
            // A short write is normal when the pty buffer is nearly full; the unsent tail stays at
            // the front and keeps its order.
            s->pending.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            s->pending.clear(); // nobody is reading any more
            return;
        }
    }
}

// Reads everything available right now and feeds it to the emulator.
// Returns the number of bytes read.
std::size_t read_available(Session* s) {
    std::size_t total = 0;
    char buf[4096];
    // The limit is tested before each read, so a call can overshoot it: after 16383 bytes one more
    // read of up to 4096 is allowed, 20479 in total.
    while (!s->eof && total < kMaxReadPerPump) {
        ssize_t n = read(s->master, buf, sizeof buf);
        if (n > 0) {
            // Parsing may append answers to pending, which may already hold unsent input. With 5
            // bytes queued and a 10-byte answer added, cutting back to 5 drops the answer and
            // keeps the input.
            const std::size_t answers_from = s->pending.size();
            vterm_input_write(s->vt, buf, static_cast<size_t>(n));
            if (!s->answer_queries) s->pending.resize(answers_from);
            s->bytes += static_cast<std::size_t>(n);
            s->received.append(buf, static_cast<std::size_t>(n));
            total += static_cast<std::size_t>(n);
            flush_some(s); // answers to queries
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            // EIO: every descriptor of the slave side is closed.
            s->eof = true;
            // Emptying the queue also ends the loops that run until nothing is pending.
            s->pending.clear();
        }
    }
    return total;
}

// Writes all pending bytes, draining the program's output while the pty is
// full.
void flush_all(Session* s) {
    auto deadline = deadline_after(kSendTimeoutMs);
    flush_some(s);
    while (!s->pending.empty() && !s->eof) {
        int left = remaining_ms(deadline);
        if (left == 0) {
            s->pending.clear();
            return;
        }
        pollfd p{s->master, POLLIN | POLLOUT, 0};
        int r = poll(&p, 1, left);
        if (r < 0 && errno != EINTR) return;
        // A timeout or an interrupted poll goes round again, and the top of the loop decides
        // whether the deadline has passed.
        if (r <= 0) continue;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) read_available(s);
        if (p.revents & POLLOUT) flush_some(s);
    }
}

// --- process ------------------------------------------------------------

void record_status(Session* s, int wstatus) {
    s->reaped = true;
    if (WIFEXITED(wstatus)) {
        s->exit_status = WEXITSTATUS(wstatus);
        s->exit_signal = 0;
    } else if (WIFSIGNALED(wstatus)) {
        s->exit_status = -1;
        s->exit_signal = WTERMSIG(wstatus);
    }
}

// Collects the child's status, at most once; true means the child is gone. Later calls return at
// once from the cached flag, which also keeps waitpid and kill away from a process id the kernel
// may have given to another process.
bool reap(Session* s, bool block) {
    if (s->reaped) return true;
    for (;;) {
        int wstatus = 0;
        pid_t r = waitpid(s->pid, &wstatus, block ? 0 : WNOHANG);
        if (r == s->pid) {
            record_status(s, wstatus);
            return true;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) { // not our child any more (someone else reaped it)
            s->reaped = true;
            return true;
        }
        // waitpid returned 0: with WNOHANG the child exists but has not exited.
        return false;
    }
}

// Waits up to ms for output or the child's exit, handling what arrived.
void wait_for_event(Session* s, int ms) {
    pollfd fds[2];
    nfds_t n = 0;
    if (!s->eof) fds[n++] = {s->master, POLLIN, 0};
    if (s->pidfd >= 0 && !s->reaped) fds[n++] = {s->pidfd, POLLIN, 0};
    // Without a pidfd an exit wakes nobody, so the wait is cut into short ticks between which the
    // caller can call reap. When the output has ended too, poll gets no descriptors and simply
    // sleeps for the tick.
    if (s->pidfd < 0 && !s->reaped) ms = std::min(ms, kExitTickMs);
    if (n == 0 && s->reaped) return; // nothing left to wait for
    // Slot 0 is the master only while eof is false; after that the pidfd may sit there, so eof has
    // to be tested before revents.
    if (poll(fds, n, ms) > 0 && !s->eof && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        read_available(s);
}

// A fixed cooked mode, so that a test does not depend on the terminal the harness was started
// from. Control characters not assigned here stay 0, which disables them on Linux.
struct termios sane_modes() {
    struct termios t {};
    t.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD | HUPCL;
    t.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    t.c_cc[VINTR] = 003;
    t.c_cc[VQUIT] = 034;
    t.c_cc[VERASE] = 0177;
    t.c_cc[VKILL] = 025;
    t.c_cc[VEOF] = 004;
    t.c_cc[VTIME] = 0;
    t.c_cc[VMIN] = 1;
    t.c_cc[VSTART] = 021;
    t.c_cc[VSTOP] = 023;
    t.c_cc[VSUSP] = 032;
    t.c_cc[VREPRINT] = 022;
    t.c_cc[VDISCARD] = 017;
    t.c_cc[VWERASE] = 027;
    t.c_cc[VLNEXT] = 026;
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    return t;
}

// Sets (or, for an empty value, removes) name in a NAME=value list.
void set_env(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    std::string prefix = name + "=";
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(prefix); });
    if (!value.empty()) env.push_back(prefix + value);
}

std::vector<std::string> child_environment(const SessionOptions& o) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    set_env(env, "LINES", "");
    set_env(env, "COLUMNS", "");
    set_env(env, "TERM", o.term);
    // Applied last, so the caller's entries win over the inherited ones, over TERM, and over the
    // removal of LINES and COLUMNS.
    for (const auto& [name, value] : o.env)
        set_env(env, name, value);
    return env;
}

std::string current_directory() {
    std::string dir(PATH_MAX, '\0');
    if (!getcwd(dir.data(), dir.size())) return ".";
    dir.resize(std::strlen(dir.c_str()));
    return dir;
}

// The regular-file test is needed because access with X_OK also succeeds for a directory that may
// be searched.
bool is_executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Resolves the program in the harness's directory (a relative path) or on
// the child's PATH (a bare name), so that cwd only affects the child.
std::string resolve_program(const std::string& program, const std::vector<std::string>& env) {
    if (program.find('/') != std::string::npos)
        return program.starts_with('/') ? program : current_directory() + "/" + program;
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    for (const auto& e : env)
        if (e.starts_with("PATH=")) path = e.substr(5);
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = path.find(':', begin);
        std::string dir = path.substr(begin, end == std::string::npos ? end : end - begin);
        if (dir.empty()) dir = '.';
        if (!dir.starts_with('/')) dir = current_directory() + "/" + dir;
        if (is_executable_file(dir + "/" + program)) return dir + "/" + program;
        if (end == std::string::npos) return program;
        begin = end + 1;
    }
}

// Builds the null-terminated array execve expects. The pointers lead into the strings themselves,
// so the vector must outlive the result and must not be changed while it is in use.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& str : strings)
        p.push_back(str.data());
    p.push_back(nullptr);
    return p;
}

void write_message(const std::string& text) {
    // In the child after fork: plain write(2) only.
    ssize_t ignored = write(2, text.data(), text.size());
    (void)ignored;
}

void close_other_fds() {
#ifdef SYS_close_range
    // Closes descriptor 3 and up in one call; if the kernel refuses it, the loop below closes them
    // one at a time.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
#endif
    long max = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (max > 0 ? max : 1024); ++fd)
        close(fd);
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void run_child(int slave, const SessionOptions& o, const char* path, char** argv,
                            char** envp, const std::string& exec_error,
                            const std::string& cwd_error) {
    // Must come before TIOCSCTTY: only a session leader without a controlling terminal can acquire
    // one. It also makes the child the leader of a new process group, which end_session kills as a
    // whole.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    int in = o.stdin_null ? open("/dev/null", O_RDONLY) : slave;
    int out = o.stdout_null ? open("/dev/null", O_WRONLY) : slave;
    dup2(in < 0 ? slave : in, 0);
    dup2(out < 0 ? slave : out, 1);
    // stderr stays on the pty even when stdin or stdout is redirected, so the error messages below
    // reach the emulated screen.
    dup2(slave, 2);
    close_other_fds();

    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // An ignored signal stays ignored across execve, so whatever the harness inherited has to be
    // undone here. The calls for SIGKILL and SIGSTOP fail, which does no harm.
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr);
    struct sigaction ign = dfl;
    ign.sa_handler = SIG_IGN;
    // After the reset loop, which would otherwise undo it.
    for (int sig : o.ignored_signals)
        sigaction(sig, &ign, nullptr);
    // The blocked-signal mask survives both fork and execve, so it is cleared explicitly.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) {
        write_message(cwd_error);
        _exit(127);
    }
    execve(path, argv, envp);
    // Reached only if execve failed, since on success it does not return. _exit skips the atexit
    // handlers and stdio buffers copied from the parent.
    write_message(exec_error);
    _exit(127);
}

// Appends c as one to four bytes: six payload bits in each continuation byte, the rest in the lead
// byte. U+20AC becomes E2 82 AC: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C.
void encode_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one character at text[i], advancing i; U+FFFD for a bad sequence.
uint32_t decode_utf8(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b = byte(i++);
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    if (extra < 0) return 0xFFFD;
    // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 continuation bytes: 0x3F >> 2 is
    // 0x0F, so E2 yields 2. Adding 82 and then AC gives 0x82 and 0x20AC.
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it is decoded afresh by the next call: C3
        // followed by "a" gives U+FFFD and then "a".
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (byte(i++) & 0x3F);
    }
    return c;
}

// The default is tested first because a default colour also carries an indexed or RGB value, which
// would otherwise be reported as if the program had chosen it.
int colour_index(const VTermColor& c, bool is_default) {
    if (is_default) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;
}

int colour_rgb(const VTermColor& c, bool is_default) {
    if (is_default || !VTERM_COLOR_IS_RGB(&c)) return -1;
    return c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue;
}

// The row from column on, blanks kept.
std::string row_from(Session* s, int row, int column) {
    std::string text;
    for (int col = column; col <= s->columns; ++col)
        text += cell_at(s, row, col).text;
    return text;
}

} // namespace

Session* start_session(const SessionOptions& o) {
    std::vector<std::string> env = child_environment(o);
    std::string path = resolve_program(o.program, env);
    std::vector<std::string> args{o.program};
    args.insert(args.end(), o.args.begin(), o.args.end());
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    std::string exec_error = "harness: cannot run " + o.program + "\r\n";
    std::string cwd_error = "harness: cannot change to " + o.cwd + "\r\n";

    struct termios modes = sane_modes();
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(o.rows);
    ws.ws_col = static_cast<unsigned short>(o.columns);
    ws.ws_xpixel = static_cast<unsigned short>(o.pixel_width);
    ws.ws_ypixel = static_cast<unsigned short>(o.pixel_height);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, &modes, &ws) != 0) return nullptr;

    auto* s = new Session;
    s->master = master;
    s->rows = o.rows;
    s->columns = o.columns;
    s->pixel_width = o.pixel_width;
    s->pixel_height = o.pixel_height;
    tcgetattr(master, &s->start);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    s->pid = fork();
    if (s->pid == 0)
        run_child(slave, o, path.c_str(), argv.data(), envp.data(), exec_error, cwd_error);
    close(slave);
    if (s->pid < 0) {
        close(master);
        delete s;
        return nullptr;
    }
#ifdef SYS_pidfd_open
    s->pidfd = static_cast<int>(syscall(SYS_pidfd_open, s->pid, 0));
#endif

    s->vt = vterm_new(o.rows, o.columns);
    vterm_set_utf8(s->vt, 1);
    vterm_output_set_callback(s->vt, on_output, s);
    s->screen = vterm_obtain_screen(s->vt);
    s->state = vterm_obtain_state(s->vt);
    vterm_screen_set_callbacks(s->screen, &kScreenCallbacks, s);
    vterm_screen_enable_altscreen(s->screen, 1);
    vterm_screen_reset(s->screen, 1);
    s->answer_queries = o.answer_queries;
    feed_emulator(s, o.emulator_input);
    return s;
}

void end_session(Session* s) {
    if (!s) return;
    if (!s->reaped) {
        kill(-s->pid, SIGKILL); // the child leads its own process group
        // Covers a child that has not reached setsid yet: its group does not exist then, and the
        // kill above finds nobody. Both are skipped for a reaped child, whose id may belong to
        // another process by now.
        kill(s->pid, SIGKILL);
        reap(s, true);
    }
    if (s->pidfd >= 0) close(s->pidfd);
    if (s->master >= 0) close(s->master);
    vterm_free(s->vt);
    delete s;
}

void send(Session* s, std::string_view bytes) {
    s->pending.append(bytes);
    flush_all(s);
}

// libvterm translates the key according to its current modes and hands the bytes to on_output, so
// flush_all finds them in pending. Output that changes a mode must have been read before the key
// is sent.
void send_key(Session* s, VTermKey key, VTermModifier mod) {
    vterm_keyboard_key(s->vt, key, mod);
    flush_all(s);
}

void send_char(Session* s, uint32_t c, VTermModifier mod) {
    vterm_keyboard_unichar(s->vt, c, mod);
    flush_all(s);
}

void send_text(Session* s, std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();)
        vterm_keyboard_unichar(s->vt, decode_utf8(utf8, i), VTERM_MOD_NONE);
    flush_all(s);
}

// Also sends what is pending, so input left over by a full pty moves on while the caller waits.
// True means bytes were read; being able to write does not count, and the wait then continues with
// the time left.
bool pump(Session* s, int timeout_ms) {
    auto deadline = deadline_after(timeout_ms);
    while (!s->eof) {
        short events = POLLIN;
        if (!s->pending.empty()) events |= POLLOUT;
        pollfd p{s->master, events, 0};
        int r = poll(&p, 1, remaining_ms(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        if (p.revents & POLLOUT) flush_some(s);
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && read_available(s) > 0) return true;
        if (remaining_ms(deadline) == 0) return false;
    }
    return false;
}

// The condition is tested before the deadline, so it is looked at least once even with a timeout
// of 0, and once more after the last wait.
bool wait_until(Session* s, const std::function<bool(Session*)>& cond, int timeout_ms) {
    auto deadline = deadline_after(timeout_ms);
    for (;;) {
        if (cond(s)) return true;
        // Once output has ended and the child is gone nothing can change.
        if (s->eof && reap(s, false)) return false;
        int left = remaining_ms(deadline);
        if (left == 0) return false;
        if (s->eof)
            wait_for_event(s, left);
        else
            pump(s, std::min(left, kConditionTickMs));
    }
}

// Compares with the rest of the row, blanks included, so utf8 may end in spaces. Text that would
// run past the right edge cannot match, since rows are not joined.
bool wait_for_text(Session* s, int row, int column, std::string_view utf8, int timeout_ms) {
    return wait_until(
        s, [&](Session* ss) { return row_from(ss, row, column).starts_with(utf8); }, timeout_ms);
}

bool wait_quiet(Session* s, int quiet_ms, int timeout_ms) {
    auto deadline = deadline_after(timeout_ms);
    while (!s->eof) {
        if (remaining_ms(deadline) == 0) return false;
        // Each pump gets the full quiet_ms, so any output restarts the silence. With quiet_ms 50,
        // output every 30 ms keeps the loop going until timeout_ms. The total can exceed
        // timeout_ms by up to one quiet period.
        if (!pump(s, quiet_ms)) return true;
    }
    return true;
}

namespace {

// Bytes sent to the program's terminal that it has not read: slave is the
// terminal's slave side, opened here.
int unread_input(Session* s, int slave) {
    // poll(2) hands the kernel's bytes on their way over to the input
    // queue, so that the count after it has them.
    pollfd p{slave, POLLIN, 0};
    poll(&p, 1, 0);
    int queued = 0;
    if (ioctl(slave, FIONREAD, &queued) != 0) return -1;
    return queued + static_cast<int>(s->pending.size());
}

// Whether the program is in read(2) on its terminal, opened as the slave
// (device terminal) or as /dev/tty: /proc's syscall line starts with the
// call's number and its first argument.
bool reading_terminal(Session* s, dev_t terminal) {
    const std::string proc = "/proc/" + std::to_string(s->pid);
    std::FILE* f = std::fopen((proc + "/syscall").c_str(), "r");
    if (!f) return false;
    long call = -1;
    unsigned long fd = 0;
    const bool read = std::fscanf(f, "%ld %lx", &call, &fd) == 2;
    std::fclose(f);
    struct stat st {};
    return read && call == SYS_read &&
           stat((proc + "/fd/" + std::to_string(fd)).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
           (st.st_rdev == terminal || st.st_rdev == makedev(5, 0));
}

} // namespace

bool wait_reading(Session* s, int timeout_ms) {
    char name[128];
    if (s->master < 0 || ptsname_r(s->master, name, sizeof name) != 0) return false;
    // Open only meanwhile: while it is, the master side sees no end of
    // output.
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct stat terminal {};
    if (slave < 0 || fstat(slave, &terminal) != 0) {
        if (slave >= 0) close(slave);
        return false;
    }
    auto deadline = deadline_after(timeout_ms);
    bool waiting = false;
    while (!reap(s, false)) {
        flush_some(s);
        if (unread_input(s, slave) == 0 && reading_terminal(s, terminal.st_rdev)) {
            waiting = true;
            break;
        }
        int left = remaining_ms(deadline);
        if (left == 0) break;
        if (s->eof)
            wait_for_event(s, std::min(left, kConditionTickMs));
        else
            pump(s, std::min(left, kConditionTickMs));
    }
    close(slave);
    return waiting;
}

bool output_closed(Session* s) {
    return s->eof;
}

// Setting eof makes the pumping functions return without touching the closed descriptor. The
// process is not reaped here, so wait_exit still works and end_session is still needed.
void close_terminal(Session* s) {
    if (s->master < 0) return;
    close(s->master);
    s->master = -1;
    s->eof = true;
    s->pending.clear();
}

// These bytes are not counted in bytes or received, but they do act on the screen, the cursor
// properties, the bell count and the alternate-screen count.
void feed_emulator(Session* s, std::string_view bytes) {
    const std::size_t answers_from = s->pending.size();
    vterm_input_write(s->vt, bytes.data(), bytes.size());
    s->pending.resize(answers_from); // the program asked nothing
}

Cell cell_at(Session* s, int row, int column) {
    Cell cell{.text = " "};
    VTermScreenCell vc{};
    if (row < 1 || row > s->rows || column < 1 || column > s->columns) return cell;
    if (!vterm_screen_get_cell(s->screen, VTermPos{row - 1, column - 1}, &vc)) return cell;
    if (vc.chars[0] == static_cast<uint32_t>(-1)) {
        cell.text.clear();
    } else if (vc.chars[0] != 0) {
        cell.text.clear();
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i]; ++i)
            encode_utf8(cell.text, vc.chars[i]);
    }
    cell.fg = colour_index(vc.fg, VTERM_COLOR_IS_DEFAULT_FG(&vc.fg));
    cell.bg = colour_index(vc.bg, VTERM_COLOR_IS_DEFAULT_BG(&vc.bg));
    cell.fg_rgb = colour_rgb(vc.fg, VTERM_COLOR_IS_DEFAULT_FG(&vc.fg));
    cell.bg_rgb = colour_rgb(vc.bg, VTERM_COLOR_IS_DEFAULT_BG(&vc.bg));
    cell.blink = vc.attrs.blink;
    cell.bold = vc.attrs.bold;
    cell.reverse = vc.attrs.reverse;
    return cell;
}

std::string row_text(Session* s, int row) {
    std::string text = row_from(s, row, 1);
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string screen_text(Session* s) {
    std::string text;
    for (int row = 1; row <= s->rows; ++row)
        text += row_text(s, row) + "\n";
    return text;
}

int screen_rows(Session* s) {
    return s->rows;
}
int screen_columns(Session* s) {
    return s->columns;
}

int cursor_row(Session* s) {
    VTermPos pos{};
    vterm_state_get_cursorpos(s->state, &pos);
    // libvterm counts from 0, the harness from 1.
    return pos.row + 1;
}

int cursor_column(Session* s) {
    VTermPos pos{};
    vterm_state_get_cursorpos(s->state, &pos);
    return pos.col + 1;
}

bool cursor_visible(Session* s) {
    return s->cursor_visible;
}
int cursor_shape(Session* s) {
    return s->cursor_shape;
}
bool cursor_blink(Session* s) {
    return s->cursor_blink;
}
int alt_screen_switches(Session* s) {
    return s->alt_switches;
}
bool alt_screen_active(Session* s) {
    return s->alt_active;
}
int bell_count(Session* s) {
    return s->bells;
}
// Feeds the query to the emulator and takes the answer out of pending before anything is flushed,
// so the program never sees it. For mode 25 the answer "ESC[?25;1$y" has a 6-character head, and
// the character at index 6, '1', means set. A '0', an unknown mode, gives -1.
int dec_mode(Session* s, int mode) {
    const std::size_t answer_from = s->pending.size();
    const std::string query = "\x1b[?" + std::to_string(mode) + "$p";
    vterm_input_write(s->vt, query.data(), query.size());
    const std::string answer = s->pending.substr(answer_from);
    s->pending.resize(answer_from);
    // ESC [ ? mode ; value $ y, value 1 or 3 set, 2 or 4 reset.
    const std::string head = "\x1b[?" + std::to_string(mode) + ";";
    if (!answer.starts_with(head) || !answer.ends_with("$y")) return -1;
    const char value = answer[head.size()];
    if (value == '1' || value == '3') return 1;
    if (value == '2' || value == '4') return 0;
    return -1;
}

std::size_t bytes_received(Session* s) {
    return s->bytes;
}
std::string received(Session* s) {
    return s->received;
}
void reset_bytes_received(Session* s) {
    s->bytes = 0;
    s->received.clear();
}

bool wait_exit(Session* s, int timeout_ms, int* status, int* signal) {
    auto deadline = deadline_after(timeout_ms);
    // Once reaped the status is cached, so a repeated call leaves this loop at once, even with a
    // timeout of 0.
    while (!reap(s, false)) {
        int left = remaining_ms(deadline);
        if (left == 0) return false;
        wait_for_event(s, left);
    }
    // The child is gone; take what it wrote before exiting.
    while (!s->eof && read_available(s) > 0) {
    }
    if (status) *status = s->exit_status;
    if (signal) *signal = s->exit_signal;
    return true;
}

bool has_exited(Session* s) {
    return reap(s, false);
}

// Reads the state letter from /proc: T is stopped by a signal, t stopped by a tracer. Searching
// for the last ')' copes with a name such as "a) b": in "12 (a) b) T 1" it finds the one before T.
// Reaping first keeps a reused process id from being examined.
bool is_stopped(Session* s) {
    if (reap(s, false)) return false;
    std::FILE* f = std::fopen(("/proc/" + std::to_string(s->pid) + "/stat").c_str(), "r");
    if (!f) return false;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const char* end = read ? std::strrchr(line, ')') : nullptr;
    return end && end[1] == ' ' && (end[2] == 'T' || end[2] == 't');
}

void kill_session(Session* s, int signal) {
    // Goes to the program alone, not to its process group. Reaping first makes this a no-op for a
    // child that has already exited.
    if (!reap(s, false)) kill(s->pid, signal);
}

void resize(Session* s, int rows, int columns) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_xpixel = static_cast<unsigned short>(s->pixel_width);
    ws.ws_ypixel = static_cast<unsigned short>(s->pixel_height);
    ioctl(s->master, TIOCSWINSZ, &ws);
    vterm_set_size(s->vt, rows, columns);
    s->rows = rows;
    s->columns = columns;
}

// Pairs with current_modes and modes_equal to check that a program restored the terminal.
struct termios start_modes(Session* s) {
    return s->start;
}

struct termios current_modes(Session* s) {
    struct termios t {};
    // Goes through the master, so it works after the program has closed its side. If the call
    // fails, as after close_terminal, the result is all zeros.
    tcgetattr(s->master, &t);
    return t;
}

namespace {
// Indexes into c_cc; a slot not listed here does not affect modes_equal.
constexpr int kComparedChars[] = {VINTR, VQUIT, VERASE, VKILL,    VEOF,     VTIME,   VMIN,   VSTART,
                                  VSTOP, VSUSP, VEOL,   VREPRINT, VDISCARD, VWERASE, VLNEXT, VEOL2};
}

bool modes_equal(const struct termios& a, const struct termios& b) {
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
        a.c_lflag != b.c_lflag)
        return false;
    return std::all_of(std::begin(kComparedChars), std::end(kComparedChars),
                       [&](int i) { return a.c_cc[i] == b.c_cc[i]; });
}

// Flag words are printed in octal, as the termios constants are usually written, and control
// characters as decimal numbers: Ctrl+C shows as VINTR=3.
std::string describe_modes(const struct termios& t) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "iflag=%#o oflag=%#o cflag=%#o lflag=%#o (%s %s %s) VMIN=%d VTIME=%d VINTR=%d",
                  t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag,
                  t.c_lflag & ICANON ? "icanon" : "-icanon", t.c_lflag & ECHO ? "echo" : "-echo",
                  t.c_lflag & ISIG ? "isig" : "-isig", t.c_cc[VMIN], t.c_cc[VTIME], t.c_cc[VINTR]);
    return buf;
}

pid_t session_pid(Session* s) {
    return s->pid;
}
