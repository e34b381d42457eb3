// Commands and the job file on a real terminal, through small driver
// programs: the terminal handed over to a command and taken back, the print
// command's font as literal text, a file size limit as a disk full.
#include "tests/e2e/e2e.h"
#include "tests/support/files.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh directory for the driver to work in, gone afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        char name[] = "/tmp/qlabels-e2e-command-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
};

SessionPtr start_driver(const char* name, std::vector<std::string> args,
                        SessionOptions options = {}) {
    options.program = std::string(QLABELS_BIN_DIR) + "/" + name;
    options.args = std::move(args);
    options.env.insert(options.env.begin(), {"QLABELS_COLORS", "ansi"});
    return SessionPtr{start_session(options)};
}

bool screen_shows(Session* s, const std::string& text) {
    return screen_text(s).find(text) != std::string::npos;
}

bool wait_for_screen(Session* s, const std::string& text) {
    return wait_until(s, [&](Session* ss) { return screen_shows(ss, text); });
}

int exit_code(Session* s) {
    int status = 0, sig = 0;
    if (!wait_exit(s, patience_ms, &status, &sig)) return -1;
    return sig ? 128 + sig : status;
}

// The fatal report empties the keyboard buffer after a short pause, then
// waits for a key: keys are pressed until the program has ended.
int exit_code_after_keys(Session* s) {
    int status = 0, sig = 0;
    for (int waited = 0; waited < patience_ms; waited += 100) {
        send_text(s, "x");
        if (wait_exit(s, 100, &status, &sig)) return sig ? 128 + sig : status;
    }
    return -1;
}

TEST(Command, TheTerminalIsTheUsersWhileTheCommandRunsAndRepaintedAfter) {
    SessionPtr s = start_driver(
        "run_command_driver",
        {"10", "command", "printf 'command running\\n'; read answer; printf 'got %s\\n' $answer"});
    ASSERT_TRUE(s);
    ASSERT_TRUE(wait_for_screen(s.get(), "command running")) << screen_text(s.get());
    ASSERT_TRUE(wait_quiet(s.get(), 50));
    // The command writes where the program's cursor stood.
    EXPECT_EQ(row_text(s.get(), 10), "command running");
    EXPECT_EQ(row_text(s.get(), 2), "before the command");
    EXPECT_TRUE(modes_equal(start_modes(s.get()), current_modes(s.get())))
        << describe_modes(current_modes(s.get()));
    EXPECT_TRUE(cursor_visible(s.get()));
    EXPECT_EQ(dec_mode(s.get(), 7), 1); // autowrap on
    EXPECT_EQ(dec_mode(s.get(), 1), 0); // keypad mode off

    send_text(s.get(), "yes\r");
    ASSERT_TRUE(wait_for_text(s.get(), 10, 1, "after")) << screen_text(s.get());
    ASSERT_TRUE(wait_quiet(s.get(), 50));
    // Whole again: the model, in its colours, none of the command's output.
    EXPECT_FALSE(screen_shows(s.get(), "command running"));
    EXPECT_FALSE(screen_shows(s.get(), "got yes"));
    EXPECT_EQ(row_text(s.get(), 2), "before the command");
    EXPECT_EQ(row_text(s.get(), 24), "row 24");
    EXPECT_EQ(row_text(s.get(), 25), "row 25");
    EXPECT_EQ(cell_at(s.get(), 11, 40).bg, ansi_blue);
    EXPECT_EQ(cell_at(s.get(), 2, 1).bg, ansi_blue);
    EXPECT_FALSE(cursor_visible(s.get()));
    EXPECT_FALSE(modes_equal(start_modes(s.get()), current_modes(s.get())));
    EXPECT_EQ(dec_mode(s.get(), 7), 0);

    send_text(s.get(), "x");
    EXPECT_EQ(exit_code(s.get()), 0);
    EXPECT_TRUE(modes_equal(start_modes(s.get()), current_modes(s.get())));
}

TEST(Command, ACursorOnRow25ScrollsTheTextViewAfterTheCommand) {
    SessionPtr s = start_driver("run_command_driver", {"25", "command", "printf 'output'"});
    ASSERT_TRUE(s);
    ASSERT_TRUE(wait_for_text(s.get(), 24, 1, "after")) << screen_text(s.get());
    ASSERT_TRUE(wait_quiet(s.get(), 50));
    EXPECT_EQ(row_text(s.get(), 1), "before the command");
    EXPECT_EQ(row_text(s.get(), 23), "row 24");
    EXPECT_EQ(row_text(s.get(), 24), "after");
    EXPECT_EQ(row_text(s.get(), 25), "row 25");
    EXPECT_FALSE(screen_shows(s.get(), "output"));
}

// Ctrl+C and Ctrl+\ at the terminal end the command, never the program.
TEST(Command, InterruptAndQuitAtTheTerminalEndOnlyTheCommand) {
    for (char key : {'c', '\\'}) {
        SCOPED_TRACE(key);
        SessionPtr s = start_driver("run_command_driver",
                                    {"10", "command", "printf 'waiting\\n'; read answer"});
        ASSERT_TRUE(s);
        ASSERT_TRUE(wait_for_screen(s.get(), "waiting"));
        send_char(s.get(), static_cast<unsigned char>(key), VTERM_MOD_CTRL);
        ASSERT_TRUE(wait_for_text(s.get(), 10, 1, "after")) << screen_text(s.get());
        EXPECT_FALSE(has_exited(s.get()));
        send_text(s.get(), "x");
        EXPECT_EQ(exit_code(s.get()), 0);
    }
}

TEST(Command, AnInterpreterThatCannotBeStartedIsReportedOnTheProgramsScreen) {
    SessionOptions options;
    options.env = {{"COMSPEC", "/no/such/interpreter"}};
    SessionPtr s = start_driver("run_command_driver", {"10", "command", "true"}, options);
    ASSERT_TRUE(s);
    ASSERT_TRUE(wait_for_screen(s.get(), "Illegal function call in run_command"))
        << screen_text(s.get());
    ASSERT_TRUE(wait_for_screen(s.get(), "Hit any key to return to system"));
    EXPECT_EQ(row_text(s.get(), 2), "before the command");
    EXPECT_FALSE(modes_equal(start_modes(s.get()), current_modes(s.get())));
    EXPECT_EQ(exit_code_after_keys(s.get()), 1);
}

// A stand-in print program first on PATH records its arguments, each ended
// by a NUL, and says on the terminal that it ran.
TEST(Command, AFontHoldingShellSyntaxRunsNothingButThePrintProgram) {
    TempDir tmp;
    fs::create_directories(tmp.path / "bin");
    fs::create_directories(tmp.path / "work");
    const fs::path stand_in = tmp.path / "bin" / "qlprint";
    std::ofstream(stand_in) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > " << (tmp.path / "args")
                            << "\ncp name.fil " << (tmp.path / "job") << "\nprintf 'printing\\n'\n";
    fs::permissions(stand_in, fs::perms::owner_all);
    std::ofstream(tmp.path / "work" / "name.fil") << "Jane Doe\r\n";

    SessionOptions options;
    options.cwd = (tmp.path / "work").string();
    const char* path = std::getenv("PATH");
    options.env = {{"PATH", (tmp.path / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}};
    const std::string font = "Sans; touch pwned $(touch pwned) `touch pwned` | touch pwned";
    SessionPtr s = start_driver("run_command_driver", {"10", "print", font}, options);
    ASSERT_TRUE(s);
    ASSERT_TRUE(wait_for_text(s.get(), 10, 1, "after")) << screen_text(s.get());

    std::string expected;
    for (const char* a :
         {"name.fil", "+fo", "Sans;", "touch", "pwned", "$(touch", "pwned)", "`touch", "pwned`",
          "|", "touch", "pwned", "+pl", "1i", "+lm", ".5i", "-tm", "-bm"})
        expected += std::string(a) + '\0';
    EXPECT_EQ(file_contents(tmp.path / "args"), expected);
    EXPECT_EQ(file_contents(tmp.path / "job"), "Jane Doe\r\n");
    EXPECT_FALSE(fs::exists(tmp.path / "work" / "pwned"));
    send_text(s.get(), "x");
    EXPECT_EQ(exit_code(s.get()), 0);
}

// The program's own write past the file size limit is a full disk, reported
// where it arose; the signal the kernel sends with it ends nothing. The
// file cut short is not left behind.
TEST(Command, AFileSizeLimitIsADiskFull) {
    const struct Case {
        const char* lines;
        const char* report;
    } cases[] = {
        {"1000", "Disk full in write_line"}, // the buffer fills and goes out
        {"20", "Disk full in close_file"},   // all of it goes out at the close
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        TempDir tmp;
        SessionOptions options;
        options.cwd = tmp.path.string();
        SessionPtr s = start_driver("job_file_driver", {"1000", c.lines}, options);
        ASSERT_TRUE(s);
        ASSERT_TRUE(wait_for_screen(s.get(), c.report)) << screen_text(s.get());
        ASSERT_TRUE(wait_for_screen(s.get(), "Hit any key to return to system"));
        EXPECT_FALSE(has_exited(s.get()));
        EXPECT_EQ(exit_code_after_keys(s.get()), 1);
        EXPECT_FALSE(fs::exists(tmp.path / "name.fil"));
    }
}

// A fatal signal while the job file is being written removes it; once it is
// written whole, the same signal leaves it.
TEST(Command, AFatalSignalLeavesNoHalfWrittenJobFile) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir tmp;
        SessionOptions options;
        options.cwd = tmp.path.string();
        SessionPtr s = start_driver("job_file_driver", {"100000000", "1000", "pause"}, options);
        ASSERT_TRUE(s);
        ASSERT_TRUE(wait_for_screen(s.get(), "writing")) << screen_text(s.get());
        ASSERT_TRUE(fs::exists(tmp.path / "name.fil"));
        kill_session(s.get(), sig);
        EXPECT_EQ(exit_code(s.get()), 128 + sig);
        EXPECT_FALSE(fs::exists(tmp.path / "name.fil"));
        EXPECT_TRUE(modes_equal(start_modes(s.get()), current_modes(s.get())));
    }
    TempDir tmp;
    SessionOptions options;
    options.cwd = tmp.path.string();
    SessionPtr s = start_driver("job_file_driver", {"100000000", "10"}, options);
    ASSERT_TRUE(s);
    ASSERT_TRUE(wait_for_screen(s.get(), "written"));
    kill_session(s.get(), SIGTERM);
    EXPECT_EQ(exit_code(s.get()), 128 + SIGTERM);
    EXPECT_EQ(fs::file_size(tmp.path / "name.fil"), 1000u);
}

} // namespace
