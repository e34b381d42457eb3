/*
 * Keeps a small table of paths that a signal handler unlinks before it lets the signal end the
 * process. The first path kept installs the handler, and forgetting the last restores the saved
 * actions. There is no lock: callers change the table while a HeldSignals blocks the signals in
 * their thread.
 */
#include "qlprint/interrupt.h"

#include <climits>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int signal_count = sizeof fatal_signals / sizeof fatal_signals[0];

// The PDF and its preview, the calibration page, the template cache:
// never more at once.
constexpr int slot_count = 4;
char kept_paths[slot_count][PATH_MAX];
volatile sig_atomic_t kept[slot_count];
int kept_count = 0;

struct sigaction saved[signal_count];
bool handled[signal_count];

sigset_t fatal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : fatal_signals)
        sigaddset(&set, signal);
    return set;
}

// Only async-signal-safe calls: unlink, sigaction, pthread_sigmask, raise.
void on_fatal_signal(int signal) {
    for (int i = 0; i < slot_count; ++i)
        if (kept[i]) unlink(kept_paths[i]);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    // A signal is blocked while its handler runs; without this, raise would only leave it pending.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}

void install() {
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_mask = fatal_set(); // one handler at a time
    for (int i = 0; i < signal_count; ++i) {
        sigaction(fatal_signals[i], nullptr, &saved[i]);
        // The old action is read first, so an ignored signal, such as SIGHUP under nohup, gets no
        // handler.
        handled[i] = saved[i].sa_handler != SIG_IGN;
        if (handled[i]) sigaction(fatal_signals[i], &action, nullptr);
    }
}

void uninstall() {
    for (int i = 0; i < signal_count; ++i)
        if (handled[i]) sigaction(fatal_signals[i], &saved[i], nullptr);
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

int remove_on_signal(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX) return -1;
    for (int i = 0; i < slot_count; ++i) {
        if (kept[i]) continue;
        std::memcpy(kept_paths[i], path, length + 1);
        if (kept_count++ == 0) install();
        // Set last: a set flag means the path is complete and the handlers are in.
        kept[i] = 1;
        return i;
    }
    return -1;
}

void forget_on_signal(int slot) {
    // Accepts the -1 of a failed remove_on_signal, and a slot already free, without lowering the
    // count twice.
    if (slot < 0 || slot >= slot_count || !kept[slot]) return;
    kept[slot] = 0;
    if (--kept_count == 0) uninstall();
}
