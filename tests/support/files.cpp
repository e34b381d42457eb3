#include "tests/support/files.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>

std::string file_contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_executable(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::vector<std::string> split_nul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A NUL ends a part, so text after the last one is dropped: "a\0\0b" gives "a" and "".
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    return parts;
}

void exec_argv(const std::vector<std::string>& argv, bool search_path) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (search_path)
        execvp(args[0], args.data());
    else
        execv(args[0], args.data());
    // Reached only when exec fails; _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
}

std::string command_output(const std::string& command) {
    std::string text;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;)
            text.append(buffer, n);
        pclose(out);
    }
    return text;
}

pid_t spawn_program(const Spawn& spawn) {
    std::vector<char*> args;
    for (const std::string& arg : spawn.argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& variable : spawn.env)
        env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int fds[] = {spawn.in, spawn.out, spawn.err};
    for (int target = 0; target < 3; ++target)
        if (fds[target] < 0)
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_RDWR, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, fds[target], target);
    if (!spawn.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, spawn.dir.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&defaults, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int error =
        spawn.search_path
            ? posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env.data())
            : posix_spawn(&pid, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

std::vector<std::string>
environment_with(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> env;
    for (char** variable = environ; *variable; ++variable)
        env.emplace_back(*variable);
    // Each change in turn, so a later one of the same name wins.
    for (const auto& change : changes) {
        const std::string& name = change.first;
        std::erase_if(env, [&](const std::string& variable) {
            return variable.size() > name.size() && variable.starts_with(name) &&
                   variable[name.size()] == '=';
        });
        if (!change.second.empty()) env.push_back(name + "=" + change.second);
    }
    return env;
}
