// Files for tests that run real programs: reading what they wrote,
// writing the stand-in scripts they run, and starting them.
#pragma once

#include <filesystem>
#include <string>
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
