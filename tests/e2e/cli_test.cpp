// Both programs' command lines: --help and --version on stdout with status
// 0, any other argument one line on stderr and the usage with status 2;
// qlabels leaves the terminal's modes as they were in every case.
#include "tests/e2e/e2e.h"

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    // Stays -1 when the session does not start or the program does not end in time; no case
    // expects that value, so the test then fails.
    int status = -1;
    std::string output; // what reached the terminal, without the pty's CRs
    bool modes_kept = false;
};

// Runs one program to its end in a session of its own and gathers what it wrote. With stdout_null
// its stdout does not reach the terminal, which leaves stderr alone in the output.
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    bool stdout_null) {
    SessionOptions options;
    options.program = program;
    options.args = args;
    options.stdout_null = stdout_null;
    // qlprint waits for Enter after a failure on a terminal; not here.
    options.env = {{"QLPRINT_WAIT", "never"}};
    SessionPtr s{start_session(options)};
    Outcome r;
    if (!s) return r;
    int status = 0, sig = 0;
    if (!wait_exit(s.get(), patience_ms, &status, &sig)) return r;
    // Output can still be waiting once the program has ended, so it is pumped until nothing more
    // comes before received() is read.
    while (pump(s.get(), 0)) {
    }
    // Death by a signal is given as a shell gives it: SIGSEGV, 11, becomes 139 and cannot pass for
    // the 0 or 2 a case expects.
    r.status = sig ? 128 + sig : status;
    r.output = received(s.get());
    // Expected texts such as "-x\nusage: qlabels" run across a line end, and would not be found
    // with a CR before the newline.
    r.output.erase(std::remove(r.output.begin(), r.output.end(), '\r'), r.output.end());
    r.modes_kept = modes_equal(start_modes(s.get()), current_modes(s.get()));
    return r;
}

struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> out; // each found on stdout, none on stderr
    std::vector<std::string> err; // each found on stderr
};

// A terminal mixes stdout and stderr, so each case runs twice, once with both streams and once
// with stdout discarded. Comparing the two outputs tells which stream a text came from.
TEST(CommandLine, HelpVersionAndBadArgumentsOfBothPrograms) {
    // A std::string, so that the comparison with c.program further down compares the characters
    // and not two pointers.
    const std::string qlabels = QLABELS_BIN;
    const std::string version = QLABELS_VERSION;
    const std::vector<Case> cases = {
        {QLABELS_BIN, {"--help"}, 0, {"usage: qlabels", "--version", "qlprint(1)"}, {}},
        {QLABELS_BIN, {"--version"}, 0, {"qlabels " + version + "\n"}, {}},
        {QLABELS_BIN, {"-x"}, 2, {}, {"qlabels: unknown argument: -x\nusage: qlabels"}},
        {QLABELS_BIN, {"name.fil"}, 2, {}, {"unknown argument: name.fil\n"}},
        {QLABELS_BIN, {"--help", "extra"}, 2, {}, {"unknown argument: extra\n"}},
        {QLABELS_BIN, {"--version", "--help"}, 2, {}, {"unknown argument: --help\n"}},
        {QLPRINT_BIN,
         {"--help"},
         0,
         {"usage: qlprint",
          "+fo FONT",
          "+pl ",
          "+pw ",
          "+lm ",
          "-tm ",
          "-bm ",
          "+st ",
          "+sl ",
          "+xo ",
          "+yo ",
          "+pv ",
          "--list-stock",
          "--calibrate",
          "--version",
          "QLPRINT_PDF ",
          "LPDEST ",
          "PRINTER ",
          "QLPRINT_WAIT ",
          "QLPRINT_STOCK ",
          "QLPRINT_START ",
          "QLPRINT_OFFSET ",
          "QLPRINT_PREVIEW ",
          "XDG_CONFIG_HOME ",
          "XDG_DATA_DIRS ",
          "XDG_CACHE_HOME ",
          "qlprint/qlprint.conf"},
         {}},
        {QLPRINT_BIN, {"--version"}, 0, {"qlprint " + version + "\n"}, {}},
        {QLPRINT_BIN, {"--version", "x"}, 2, {}, {"qlprint: --version takes no arguments\n"}},
        {QLPRINT_BIN, {"--bogus"}, 2, {}, {"qlprint: "}},
    };
    for (const Case& c : cases) {
        std::string what = c.program;
        for (const std::string& a : c.args)
            what += " " + a;
        // Names the command line in any failure of this turn, as the checks below are the same for
        // all cases.
        SCOPED_TRACE(what);
        const Outcome both = run_program(c.program, c.args, false);
        const Outcome err_only = run_program(c.program, c.args, true);
        EXPECT_EQ(both.status, c.status);
        // The exit status must not depend on where stdout goes.
        EXPECT_EQ(err_only.status, c.status);
        for (const std::string& text : c.out) {
            EXPECT_NE(both.output.find(text), std::string::npos) << text << "\n" << both.output;
            // A text still seen with stdout discarded must have come through stderr, so help and
            // version texts have to be missing here.
            EXPECT_EQ(err_only.output.find(text), std::string::npos) << text;
        }
        for (const std::string& text : c.err)
            EXPECT_NE(err_only.output.find(text), std::string::npos) << text << "\n"
                                                                     << err_only.output;
        if (c.out.empty()) {
            // Where no stdout text is expected, discarding stdout must change nothing. A stray
            // line there would appear in the first run only and make the two differ.
            EXPECT_EQ(both.output, err_only.output) << "nothing on stdout";
        }
        // qlabels touches no mode and draws nothing: no escape sequence.
        if (c.program == qlabels) {
            EXPECT_TRUE(both.modes_kept);
            EXPECT_EQ(both.output.find('\x1b'), std::string::npos);
        }
    }
}

// A text that cannot reach standard output (a full device) is an error:
// status 2 and a line on stderr naming standard output, not a success.
TEST(CommandLine, QlabelsReportsAnUnwritableStandardOutput) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    for (const char* arg : {"--help", "--version"}) {
        SCOPED_TRACE(arg);
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::string program = QLABELS_BIN;
        std::string argument = arg;
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t child = -1;
        const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(err[1]);
        ASSERT_EQ(spawned, 0);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_NE(text.find("qlabels: cannot write to standard output: "), std::string::npos)
            << text;
    }
}

} // namespace
