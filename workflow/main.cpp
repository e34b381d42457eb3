// qlabels: an address-label utility for the text terminal.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "screen/ending.h"
#include "screen/errors.h"
#include "terminal/terminal.h"
#include "version.h"
#include "workflow/main_flow.h"
#include "workflow/print_command.h"

namespace {

constexpr const char* usage = "usage: qlabels [--help | --version]\n";

constexpr const char* help_text =
    "Address labels from the text terminal: type a three-line address, how\n"
    "many labels and a font; qlabels writes name.fil and runs\n"
    "  qlprint name.fil  +fo FONT +pl 1i +lm .5i -tm -bm\n"
    "through the command interpreter (COMSPEC, else /bin/sh); the qlprint\n"
    "beside qlabels comes first, else the one PATH finds.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "See qlabels(1) and qlprint(1).\n";

// Flushes what went to standard output: a text that could not be written
// (a full disk, a closed pipe) is an error, status 2, not a success.
int finish_output() {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "qlabels: cannot write to standard output: %s\n",
                 std::strerror(errno != 0 ? errno : EIO));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The arguments are read before the terminal is touched, so --help
    // works in a pipe and a bad argument leaves the terminal as it was.
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::fputs(usage, stdout);
            std::fputs(help_text, stdout);
            return finish_output();
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("qlabels %s\n", qlabels_version);
            return finish_output();
        }
        const char* bad = argv[1];
        if (std::strcmp(bad, "--help") == 0 || std::strcmp(bad, "--version") == 0) bad = argv[2];
        std::fprintf(stderr, "qlabels: unknown argument: %s\n", bad);
        std::fputs(usage, stderr);
        return 2;
    }
    start_terminal();
    print_program_directory = own_print_program_directory();
    try {
        main_flow();
    } catch (const NumberedError& e) {
        // An error outside the flow's operations has no handler.
        fatal_report(e);
    }
}
