#include "qlprint/print/printer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qlprint/interrupt.h"
#include "qlprint/length.h"

extern char** environ;

// LPDEST is taken as it stands, so LPDEST=lp does name a queue called lp; only PRINTER has that
// name ignored. A null pointer, which getenv gives for an unset variable, counts as empty.
std::optional<std::string> print_destination(const char* lpdest, const char* printer) {
    if (lpdest && *lpdest) return std::string(lpdest);
    if (printer && *printer && std::strcmp(printer, "lp") != 0) return std::string(printer);
    return std::nullopt;
}

namespace {

// A number with up to decimals places, trailing zeros dropped: "4", "0.5".
std::string short_number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string number = text;
    // The decimal point is what stops the zeros being dropped, so decimals must be at least 1:
    // "10.0000" becomes "10." and then "10", but a plain "10" would end as "1".
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    return number;
}

// Inches to four decimals, millimetres to two.
std::string inches_number(double points) {
    return short_number(points / points_per_inch, 4);
}

std::string millimetres_number(double points) {
    return short_number(points / points_per_mm, 2);
}

// The most of the command's output kept for the message.
constexpr std::size_t max_output = 2000;

// Appends what fd has to output, up to max_output kept; false at its end
// or when it has nothing more just now (a descriptor set non-blocking).
bool take_output(int fd, std::string& output) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (output.size() < max_output)
            output.append(buffer,
                          std::min(static_cast<std::size_t>(n), max_output - output.size()));
        return true;
    }
}

// The command's output while it runs, and what is left once it has
// ended; a child it left running with the pipe open is not waited for.
// Its end is seen through a pidfd where the kernel has them, else by
// looking every few milliseconds. The command is left to be reaped.
std::string read_until_exit(pid_t pid, int fd) {
    std::string output;
#ifdef SYS_pidfd_open
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    const int pidfd = -1;
#endif
    for (;;) {
        pollfd polled[2] = {{fd, POLLIN, 0}, {pidfd, POLLIN, 0}};
        const int ready = poll(polled, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? -1 : 10);
        if (ready < 0 && errno != EINTR) break;
        if (polled[0].revents != 0 && !take_output(fd, output)) break; // every writer closed it
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            // Ended: what it wrote is in the pipe; take it without waiting
            // on whoever else still holds the pipe.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            while (take_output(fd, output)) {
            }
            break;
        }
    }
    if (pidfd >= 0) close(pidfd);
    close(fd);
    return output;
}

} // namespace

std::string media_name(double width, double length) {
    constexpr double in = points_per_inch, mm = points_per_mm;
    // Standard sizes by the names CUPS takes: Letter and A4 as every queue
    // knows them, the rest by their PWG 5101.1 self-describing names.
    static const struct {
        const char* name;
        double width, height;
    } standard[] = {
        {"Letter", 8.5 * in, 11 * in},
        {"A4", 210 * mm, 297 * mm},
        {"na_legal_8.5x14in", 8.5 * in, 14 * in},
        {"na_executive_7.25x10.5in", 7.25 * in, 10.5 * in},
        {"na_ledger_11x17in", 11 * in, 17 * in},
        {"na_index-4x6_4x6in", 4 * in, 6 * in},
        {"na_5x7_5x7in", 5 * in, 7 * in},
        {"iso_a3_297x420mm", 297 * mm, 420 * mm},
        {"iso_a5_148x210mm", 148 * mm, 210 * mm},
        {"iso_a6_105x148mm", 105 * mm, 148 * mm},
        {"iso_b5_176x250mm", 176 * mm, 250 * mm},
        {"jis_b5_182x257mm", 182 * mm, 257 * mm},
    };
    // Within a quarter of a millimetre: a size given in the other unit.
    constexpr double near = 0.25 * mm;
    // Both sides must match, this way round only: 8.27 x 11.69 in is less than 0.1 mm off A4 on
    // each side and is named "A4", while Letter turned becomes "Custom.11x8.5in".
    for (const auto& size : standard)
        if (std::abs(width - size.width) < near && std::abs(length - size.height) < near)
            return size.name;
    return "Custom." + inches_number(width) + "x" + inches_number(length) + "in";
}

// choose_media joins neighbouring labels into one job when these names are equal, so the rounding
// counts: 40.481 and 40.484 mm both give 40.48.
std::string custom_media_name(double width, double length) {
    return "Custom." + millimetres_number(width) + "x" + millimetres_number(length) + "mm";
}

std::vector<std::string> lp_command(const std::string& destination, const std::string& media,
                                    const std::string& pdf_path, int first, int last) {
    // A file name starting with '-' would be read as an option.
    const std::string file = pdf_path.empty() || pdf_path[0] != '-' ? pdf_path : "./" + pdf_path;
    std::vector<std::string> command = {
        "lp", "-d", destination, "-o", "print-scaling=none", "-o", "media=" + media};
    // last is read only when first is above 0, so the two must be given together: 3 and 5 add "-P
    // 3-5", whereas 3 alone would add "-P 3-0".
    if (first > 0)
        command.insert(command.end(), {"-P", std::to_string(first) + "-" + std::to_string(last)});
    command.push_back(file);
    return command;
}

std::string run_print_command(const std::vector<std::string>& argv) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return argv[0] + ": cannot run: " + std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // lp gets the file size signal as the run was given it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (file_size_signal_was_default()) {
        sigset_t reset;
        sigemptyset(&reset);
        sigaddset(&reset, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &reset);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    if (error != 0) {
        close(out[0]);
        return argv[0] + ": cannot run: " + std::strerror(error);
    }
    std::string output = read_until_exit(pid, out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    // Its lines joined into one, blanks at either end dropped.
    for (char& c : output)
        if (c == '\n' || c == '\r') c = ' ';
    const std::size_t first = output.find_first_not_of(' ');
    output = first == std::string::npos
                 ? ""
                 : output.substr(first, output.find_last_not_of(' ') - first + 1);
    char ending[64];
    if (WIFEXITED(status))
        std::snprintf(ending, sizeof ending, "exit status %d", WEXITSTATUS(status));
    else
        std::snprintf(ending, sizeof ending, "ended by signal %d", WTERMSIG(status));
    // Its message names it already, as lp's do: "lp: ...".
    const std::string name = argv[0] + ":";
    if (output.compare(0, name.size(), name) != 0)
        output = name + (output.empty() ? "" : " ") + output;
    return output + " (" + ending + ")";
}
