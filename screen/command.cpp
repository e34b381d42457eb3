#include "screen/command.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "screen/backend.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/errors.h"
#include "screen/file_errors.h"

extern char** environ;

namespace {

// A COMSPEC that is set but empty counts as not set.
std::string interpreter() {
    const char* named = std::getenv("COMSPEC");
    return named && *named ? named : "/bin/sh";
}

// Starts the interpreter and waits for it; 0, or the error that kept it
// from starting. The child starts with SIGINT and SIGQUIT at their
// defaults, whatever they are here.
int spawn_and_wait(std::string program, std::string text) {
    std::string dash_c = "-c";
    char* argv[] = {program.data(), dash_c.data(), text.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return error;
    int status = 0;
    // ECHILD: SIGCHLD ignored, the child reaped already.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

} // namespace

void run_command(std::string_view command) {
    run_command(command, command);
}

void run_command(std::string_view command, std::string_view shell_text) {
    const char* where = "run_command";
    if (command.size() > static_cast<std::size_t>(command_max_length))
        raise_error(error_illegal_call, where);

    // As system(3): a Ctrl+C or Ctrl+\ at the terminal ends the command,
    // not this program. Ignored before the terminal sends signals again.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old_int {
    }, old_quit{};
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    present();
    backend->release_terminal();
    const int error = spawn_and_wait(interpreter(), cp437_text_to_utf8(shell_text));
    backend->reclaim_terminal();

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);

    if (error != 0) raise_system_error(SystemOperation::start_command, error, where);
    // The model's cursor is where the command takes up the screen: on row
    // 25 it gets a line break, which scrolls the text view.
    if (console.state.row == screen_rows) put_text_unfitted("\n");
    present();
}
