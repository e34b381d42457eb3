// Files for tests that run real programs: reading what they wrote,
// writing the stand-in scripts they run, and starting them.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// The whole file, byte for byte; "" when it cannot be read.
std::string file_contents(const std::filesystem::path& path);

// Writes `text` as an executable file (a script with its #! line).
void write_executable(const std::filesystem::path& path, const std::string& text);

// What a shell command writes on its standard output; "" when it cannot
// be run.
std::string command_output(const std::string& command);

// The NUL-terminated parts of `text`, as `printf '%s\0'` records arguments.
std::vector<std::string> split_nul(const std::string& text);

// In a child: replaces the process with argv[0] (looked for on PATH with
// search_path) given argv; exits 127 when it cannot.
[[noreturn]] void exec_argv(const std::vector<std::string>& argv, bool search_path = false);

// A program to start with spawn_program: argv (argv[0] looked for on PATH
// with search_path), in dir unless it is empty, its standard input, output
// and error on the descriptors given (-1: /dev/null), the environment env
// (NAME=value each), SIGINT, SIGTERM, SIGHUP and SIGQUIT at their defaults
// and no signal blocked, as a program started from a terminal has them.
struct Spawn {
    std::vector<std::string> argv{};
    std::vector<std::string> env{};
    std::string dir{};
    int in = -1, out = -1, err = -1;
    bool search_path = false;
};

// Starts the program with posix_spawn, so that the child runs none of
// this process's code before the program: a forked child of a test with
// threads can wait for ever on a lock (the sanitizers' allocator's) that
// another thread held at the fork. -1 when it cannot be started.
pid_t spawn_program(const Spawn& spawn);

// This process's environment with each change made: NAME set to the value,
// or removed where the value is empty.
std::vector<std::string>
environment_with(const std::vector<std::pair<std::string, std::string>>& changes);
