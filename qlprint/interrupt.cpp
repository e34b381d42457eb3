#include "qlprint/interrupt.h"

#include <climits>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// Every signal whose default action ends the process, but the real-time
// ones, which are counted from SIGRTMIN when the handlers are put in.
constexpr int fatal_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
    SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
    SIGSYS,
};

// The PDF and its preview, the calibration page, the template cache:
// never more at once.
constexpr int slot_count = 4;
char kept_paths[slot_count][PATH_MAX];
volatile sig_atomic_t kept[slot_count];
int kept_count = 0; // paths kept, the terminal's modes and a drawing's ending

// The terminal and its modes as found, while the run has changed them.
volatile sig_atomic_t terminal_kept = 0;
int terminal_fd = -1;
termios terminal_modes;
// What ends a drawing cut short, while one is written, and how long a
// terminal that has no room for it is given.
constexpr int ending_wait_ms = 100;
volatile sig_atomic_t ending_kept = 0;
int ending_fd = -1;
char ending[32];
std::size_t ending_length = 0;

// By signal number: what it did before, and whether it is handled here.
constexpr int most_signals = 65;
struct sigaction saved[most_signals];
bool handled[most_signals];

template <typename Each> void for_each_signal(Each each) {
    for (const int signal : fatal_signals)
        each(signal);
    // Those below SIGRTMIN are the C library's own.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < most_signals; ++signal)
        each(signal);
}

sigset_t fatal_set() {
    sigset_t set;
    sigemptyset(&set);
    for_each_signal([&](int signal) { sigaddset(&set, signal); });
    return set;
}

// Only async-signal-safe calls: unlink, poll, write, tcsetattr, sigaction,
// pthread_sigmask, raise.
void on_fatal_signal(int signal) {
    for (int i = 0; i < slot_count; ++i)
        if (kept[i]) unlink(kept_paths[i]);
    // Only where the terminal makes room soon: one that reads nothing must
    // not keep the process from its end.
    pollfd room{ending_fd, POLLOUT, 0};
    if (ending_kept && poll(&room, 1, ending_wait_ms) == 1 && (room.revents & POLLOUT)) {
        const ssize_t written = write(ending_fd, ending, ending_length);
        static_cast<void>(written); // nothing more can be done here
    }
    if (terminal_kept) tcsetattr(terminal_fd, TCSANOW, &terminal_modes);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // A crash that raise did not end: back to the instruction that
    // faulted, which faults again under the default action.
}

void install() {
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_mask = fatal_set(); // one handler at a time
    for_each_signal([&](int signal) {
        sigaction(signal, nullptr, &saved[signal]);
        handled[signal] = saved[signal].sa_handler != SIG_IGN;
        if (handled[signal]) sigaction(signal, &action, nullptr);
    });
}

void uninstall() {
    for_each_signal([&](int signal) {
        if (handled[signal]) sigaction(signal, &saved[signal], nullptr);
        handled[signal] = false;
    });
}

// One more thing for the handlers to do, its flag set: the handlers are
// put in with the first.
void keep(volatile sig_atomic_t& flag) {
    if (kept_count++ == 0) install();
    flag = 1;
}

// One less, its flag cleared: they are taken away with the last.
void let_go(volatile sig_atomic_t& flag) {
    if (!flag) return;
    flag = 0;
    if (--kept_count == 0) uninstall();
}

} // namespace

HeldSignals::HeldSignals() {
    const sigset_t set = fatal_set();
    pthread_sigmask(SIG_BLOCK, &set, &before);
}

HeldSignals::~HeldSignals() {
    // Puts back the earlier mask, so an inner HeldSignals does not unblock what an outer one
    // holds.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

namespace {
bool file_size_signal_default = false; // as the run was started
} // namespace

void ignore_file_size_signal() {
    file_size_signal_default = std::signal(SIGXFSZ, SIG_IGN) == SIG_DFL;
}

bool file_size_signal_was_default() {
    return file_size_signal_default;
}

int remove_on_signal(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX) return -1;
    for (int i = 0; i < slot_count; ++i) {
        if (kept[i]) continue;
        std::memcpy(kept_paths[i], path, length + 1);
        keep(kept[i]);
        return i;
    }
    return -1;
}

void forget_on_signal(int slot) {
    if (slot >= 0 && slot < slot_count) let_go(kept[slot]);
}

void restore_terminal_on_signal(int fd, const termios& modes) {
    if (terminal_kept) return;
    terminal_fd = fd;
    terminal_modes = modes;
    keep(terminal_kept);
}

void forget_terminal_on_signal() {
    let_go(terminal_kept);
}

void end_drawing_on_signal(int fd, const char* bytes) {
    const std::size_t length = std::strlen(bytes);
    if (ending_kept || length > sizeof ending) return;
    ending_fd = fd;
    std::memcpy(ending, bytes, length);
    ending_length = length;
    keep(ending_kept);
}

void forget_ending_on_signal() {
    let_go(ending_kept);
}
