/*
 * Runs shell commands through run_command and checks the length limit, the interpreter COMSPEC
 * selects, the outcome returned and the handling of signals. The in-memory backend's frames,
 * releases and reclaims show when the terminal changed hands, and console holds the screen model
 * that must survive. The fixture makes a fresh directory the current one, so a command can leave
 * its evidence in files with relative names, which the test then looks for. Loops that count
 * backend entries call use_memory_backend again for each case.
 */
#include "screen/command.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "screen/errors.h"
#include "screen/memory_backend.h"
#include "screen/snapshot.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// Another type of exception passes through and fails the test by itself. A missing error is
// recorded without stopping, so the checks after the call still run.
void expect_error(const std::function<void()>& operation, int number) {
    try {
        operation();
        ADD_FAILURE() << "no error, " << number << " expected";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number, number);
        EXPECT_STREQ(e.where, "run_command");
    }
}

// An environment variable for one test, as it was afterwards.
struct ScopedVariable {
    std::string name;
    // Empty when the variable was not set, which is not the same as set to an empty value. The
    // text is copied because a later setenv may change what getenv pointed to.
    std::optional<std::string> saved;
    ScopedVariable(std::string n, const char* value) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) saved = v;
        set(value);
    }
    void set(const char* value) {
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }
    ~ScopedVariable() { set(saved ? saved->c_str() : nullptr); }
};

// Each test in a fresh current directory, COMSPEC not set, the in-memory
// backend in force.
struct CommandTest : ::testing::Test {
    fs::path home, dir;
    ScopedVariable comspec{"COMSPEC", nullptr};
    void SetUp() override {
        use_memory_backend();
        home = fs::current_path();
        // mkdtemp writes the name it chose over the X's, so this has to be a writable array.
        char name[] = "/tmp/qlabels-command-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(home);
        fs::remove_all(dir);
    }
    // An executable shell script in the test's directory.
    fs::path script(const std::string& name, const std::string& body) {
        const fs::path path = dir / name;
        write_executable(path, "#!/bin/sh\n" + body);
        return path;
    }
};

TEST_F(CommandTest, AtMost124Characters) {
    // The colon command ignores its arguments, so the x's only pad: 2 + 111 + the 11 of "; touch
    // ran" make 124. With touch last, a command cut short would not create a file named ran.
    std::string command = ": ";
    command.resize(command_max_length - std::string_view("; touch ran").size(), 'x');
    command += "; touch ran";
    ASSERT_EQ(command.size(), 124u);
    run_command(command);
    EXPECT_TRUE(fs::exists("ran"));
    fs::remove("ran");

    // At 125 characters a shell would fail on "x:" but still go on to touch, so the absence of ran
    // shows that nothing was started.
    expect_error([&] { run_command("x" + command); }, 5);
    EXPECT_FALSE(fs::exists("ran"));
    EXPECT_EQ(memory_backend.releases.size(), 1u); // from the first run only
}

TEST_F(CommandTest, TheTerminalGoesToTheCommandAfterAFrameAndComesBack) {
    set_color(14, 1);
    clear_screen();
    move_cursor(5, 7);
    put_text("before");
    run_command("true");
    // Presented, released, reclaimed, presented whole again.
    ASSERT_EQ(memory_backend.frames.size(), 2u);
    EXPECT_EQ(memory_backend.releases, std::vector<std::size_t>{1});
    EXPECT_EQ(memory_backend.reclaims, std::vector<std::size_t>{1});
    // "before" fills columns 7 to 12, so column 13 shows that text not yet presented reaches the
    // screen ahead of the command.
    EXPECT_EQ(memory_backend.frames[0].state.column, 13);
    // The model as it was: cursor, colours, cells.
    EXPECT_EQ(console.state.row, 5);
    EXPECT_EQ(console.state.column, 13);
    EXPECT_EQ(console.state.attribute, 0x1E);
    EXPECT_EQ(row_text(5), "      before");
}

// Only rows 1 to 24 scroll: the break pushes "top row" off, leaves "bottom row" in place and puts
// the cursor on row 24, column 1. From row 24 or row 1 the cursor stays where it was.
TEST_F(CommandTest, ACursorOnRow25GetsALineBreakAfterwards) {
    const struct Case {
        int row, column;
        int row_after;
        bool scrolled;
    } cases[] = {
        {25, 1, 24, true},
        {25, 80, 24, true},
        {24, 1, 24, false},
        {1, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row * 100 + c.column);
        use_memory_backend();
        set_color(14, 1);
        clear_screen();
        put_text("top row");
        move_cursor(25, 1);
        put_text("bottom row");
        move_cursor(c.row, c.column);
        set_color(15, 4); // the new row of a scroll is blanked in these
        run_command("true");
        EXPECT_EQ(console.state.row, c.row_after);
        EXPECT_EQ(row_text(25), "bottom row");
        if (c.scrolled) {
            EXPECT_EQ(console.state.column, 1);
            EXPECT_EQ(row_text(1), "");
            EXPECT_EQ(cell_attribute(24, 1), 0x4F);
        } else {
            EXPECT_EQ(console.state.column, c.column);
            EXPECT_EQ(row_text(1), "top row");
        }
        // The frame after the command shows the line break.
        EXPECT_EQ(memory_backend.frames.back().state.row, c.row_after);
    }
}

TEST_F(CommandTest, TheInterpreterFromComspecGetsDashCAndTheCommandInUtf8) {
    // Writes its own path and each argument with a NUL after it, so three entries prove that the
    // command came as one argument, its quotes and $HOME untouched.
    const fs::path recorder =
        script("interpreter", "printf '%s\\0' \"$0\" \"$@\" > " + (dir / "argv").string() + "\n");
    comspec.set(recorder.c_str());
    run_command("qlprint caf\x82 \x9b \"a b\" $HOME");
    EXPECT_EQ(split_nul(file_contents("argv")),
              (std::vector<std::string>{recorder.string(), "-c", "qlprint café ¢ \"a b\" $HOME"}));

    // Set but empty, and not set: the POSIX shell.
    for (const char* value : {"", static_cast<const char*>(nullptr)}) {
        comspec.set(value);
        run_command("echo from sh > out");
        EXPECT_EQ(file_contents("out"), "from sh\n");
        fs::remove("out");
    }
}

TEST_F(CommandTest, AnInterpreterThatCannotBeStartedIsError5) {
    std::ofstream(dir / "not-executable") << "#!/bin/sh\n";
    fs::create_directory("directory");
    for (fs::path interpreter : {dir / "missing", dir / "not-executable", dir / "directory",
                                 fs::path("no-such-program-on-path")}) {
        SCOPED_TRACE(interpreter);
        use_memory_backend();
        comspec.set(interpreter.c_str());
        // touch would leave ran behind if another shell stepped in; the check after the loop
        // covers all the cases at once.
        expect_error([] { run_command("touch ran"); }, 5);
        // The terminal taken back all the same.
        EXPECT_EQ(memory_backend.releases.size(), 1u);
        EXPECT_EQ(memory_backend.reclaims.size(), 1u);
    }
    EXPECT_FALSE(fs::exists("ran"));
}

// How the interpreter ended comes back: its exit status, or the signal
// that ended it; only status 0 is success.
TEST_F(CommandTest, HowTheCommandEndedIsReturned) {
    // 127 is the shell's own status for a program it cannot find, so it is an outcome and not
    // error 5. $$ is the shell itself, so the two kills end the interpreter and exit_status is -1.
    const struct {
        const char* command;
        int exit_status, signal;
    } cases[] = {
        {"exit 0", 0, 0},
        {"exit 3", 3, 0},
        {"exit 255", 255, 0},
        {"no-such-program-at-all 2>/dev/null", 127, 0},
        {"kill -KILL $$", -1, SIGKILL},
        {"kill -TERM $$", -1, SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const CommandOutcome outcome = run_command(c.command);
        EXPECT_EQ(outcome.exit_status, c.exit_status);
        EXPECT_EQ(outcome.signal, c.signal);
        EXPECT_EQ(command_succeeded(outcome), c.exit_status == 0 && c.signal == 0);
    }
}

// Bit sig - 1 stands for signal sig: in a mask of 6, binary 110, both SIGINT (2) and SIGQUIT (3)
// are ignored.
bool ignored(const std::string& sig_ign_hex, int sig) {
    return (std::stoull(sig_ign_hex, nullptr, 16) >> (sig - 1)) & 1;
}

// The 7 is the length of "SigIgn:", so field has to be seven characters long. Gives an empty
// string when no line starts with it.
std::string signal_mask_line(const std::string& status, const char* field) {
    std::istringstream in(status);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return line.substr(line.find_first_not_of(" \t", 7));
    return "";
}

void on_signal(int) {}

// SIGINT and SIGQUIT reach only the command: this program ignores them while
// it waits, and has its own handlers back afterwards; the command starts
// with both at their defaults even where this program ignored them.
TEST_F(CommandTest, InterruptAndQuitGoToTheCommandOnly) {
    struct sigaction handler {
    }, ignore{}, old_int{}, old_quit{};
    handler.sa_handler = on_signal;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &handler, &old_int);
    // An ignored signal stays ignored across exec unless it is reset, so this one starts out
    // ignored to test the reset.
    sigaction(SIGQUIT, &ignore, &old_quit);

    // $$ is the shell, whose own mask is saved; $PPID is the process that started it, which is
    // sent both signals while the command still runs.
    run_command("grep SigIgn /proc/$$/status > ignored; kill -INT $PPID; kill -QUIT $PPID");
    const std::string sig_ign = signal_mask_line(file_contents("ignored"), "SigIgn:");
    ASSERT_FALSE(sig_ign.empty());
    EXPECT_FALSE(ignored(sig_ign, SIGINT));
    EXPECT_FALSE(ignored(sig_ign, SIGQUIT));

    struct sigaction now_int {
    }, now_quit{};
    // One call puts the old action back and reports the one run_command left in force.
    sigaction(SIGINT, &old_int, &now_int);
    sigaction(SIGQUIT, &old_quit, &now_quit);
    EXPECT_EQ(now_int.sa_handler, on_signal);
    EXPECT_EQ(now_quit.sa_handler, SIG_IGN);
}

} // namespace
