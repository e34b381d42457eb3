#include "screen/command.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The environment of this program, with `path_first` put before PATH (the
// system's default path when PATH is not set).
std::vector<std::string> command_environment(std::string_view path_first) {
    std::vector<std::string> env;
    bool has_path = false;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (!path_first.empty() && entry.rfind("PATH=", 0) == 0) {
            entry = "PATH=" + std::string(path_first) + ":" + entry.substr(5);
            has_path = true;
        }
        env.push_back(std::move(entry));
    }
    if (!path_first.empty() && !has_path) {
        char standard[256] = "/bin:/usr/bin";
        confstr(_CS_PATH, standard, sizeof standard);
        env.push_back("PATH=" + std::string(path_first) + ":" + standard);
    }
    return env;
}

// Starts the interpreter and waits for it; 0, or the error that kept it
// from starting. The child starts with SIGINT and SIGQUIT at their
// defaults, whatever they are here.
int spawn_and_wait(std::string program, std::string text, std::vector<std::string> env,
                   CommandOutcome& outcome) {
    std::string dash_c = "-c";
    char* argv[] = {program.data(), dash_c.data(), text.data(), nullptr};
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return error;
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited < 0)
        outcome = {-1, SIGCHLD}; // not reaped here: how it ended is not known
    else if (WIFSIGNALED(status))
        outcome = {-1, WTERMSIG(status)};
    else
        outcome = {WEXITSTATUS(status), 0};
    return 0;
}

} // namespace

bool command_succeeded(const CommandOutcome& outcome) {
    return outcome.signal == 0 && outcome.exit_status == 0;
}

CommandOutcome run_command(std::string_view command) {
    return run_command(command, command);
}

CommandOutcome run_command(std::string_view command, std::string_view shell_text,
                           std::string_view path_first) {
    const char* where = "run_command";
    if (command.size() > static_cast<std::size_t>(command_max_length))
        raise_error(error_illegal_call, where);

    // As system(3): a Ctrl+C or Ctrl+\ at the terminal ends the command,
    // not this program. Ignored before the terminal sends signals again.
    // SIGCHLD at its default, so that the command's status can be read even
    // where this program was started with it ignored.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction child_default {};
    child_default.sa_handler = SIG_DFL;
    sigemptyset(&child_default.sa_mask);
    struct sigaction old_int {
    }, old_quit{}, old_child{};
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    sigaction(SIGCHLD, &child_default, &old_child);

    present();
    backend->release_terminal();
    CommandOutcome outcome{0, 0};
    const int error = spawn_and_wait(interpreter(), cp437_text_to_utf8(shell_text),
                                     command_environment(path_first), outcome);
    // A command that failed keeps its words on the screen.
    backend->reclaim_terminal(error == 0 && !command_succeeded(outcome));

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGCHLD, &old_child, nullptr);

    if (error != 0) raise_system_error(SystemOperation::start_command, error, where);
    // The model's cursor is where the command takes up the screen: on row
    // 25 it gets a line break, which scrolls the text view.
    if (console.state.row == screen_rows) put_text_unfitted("\n");
    present();
    return outcome;
}
