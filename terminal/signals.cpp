#include "terminal/signals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

#include "screen/textfile.h"
#include "terminal/raw_mode.h"

volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t program_continued = 0;
volatile sig_atomic_t command_has_terminal = 0;

namespace {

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

int wake[2]; // the wake-up pipe: the read end, then the write end

void wake_up() {
    int saved = errno;
    char c = 0;
    [[maybe_unused]] ssize_t n = ::write(wake[1], &c, 1);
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
    window_resized = 1;
    wake_up();
}

// Gives the terminal back and stops; on_cont takes it again.
void stop_program() {
    if (!command_has_terminal) restore_terminal(); // else the command has the terminal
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
    if (!command_has_terminal) enter_raw_mode();
    program_continued = 1;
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

} // namespace

bool open_wake_pipe() {
    return pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0;
}

int wake_pipe_fd() {
    return wake[0];
}

void drain_wake_pipe() {
    char drain[64];
    while (::read(wake[0], drain, sizeof drain) > 0) {
    }
}

void install_signal_handlers() {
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

void stop_by_key() {
    if (command_has_terminal) return;
    stop_program();
}

void end_by_hang_up() {
    restore_terminal();
    signal(SIGHUP, SIG_DFL);
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &hup, nullptr);
    raise(SIGHUP);
    std::_Exit(128 + SIGHUP);
}
