#include "workflow/main_flow.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/memory_backend.h"
#include "screen/snapshot.h"
#include "screen/textfile.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const std::string esc = "\x1b";
const std::string up = extended_key(scan_up), f1 = extended_key(scan_f1);

// A scratch working directory with a stand-in print program first on PATH:
// it records its arguments, one a line, and a copy of the job file it sees.
struct FlowTest : ::testing::Test {
    fs::path dir, saved_cwd;
    std::string saved_path;

    void SetUp() override {
        use_memory_backend();
        char name[] = "/tmp/qlabels-flow-XXXXXX";
        dir = mkdtemp(name);
        saved_cwd = fs::current_path();
        fs::current_path(dir);
        fs::create_directory(dir / "bin");
        print_program("cp name.fil seen.fil\n");
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", ((dir / "bin").string() + ":" + saved_path).c_str(), 1);
        unsetenv("COMSPEC");
    }
    void TearDown() override {
        close_file();
        fs::current_path(saved_cwd);
        setenv("PATH", saved_path.c_str(), 1);
        unsetenv("COMSPEC");
        fs::remove_all(dir);
    }

    // The stand-in's body after it has recorded its arguments.
    void print_program(const std::string& then) {
        write_executable(dir / "bin" / "qlprint",
                         "#!/bin/sh\nprintf '%s\\n' \"$@\" > args\n" + then);
    }

    bool exists(const char* file) const { return fs::exists(dir / file); }
    std::string file(const char* name) const { return file_contents(dir / name); }
};

// A key script: each part is a text typed key by key, or one extended key
// (NUL and its scan code). Before every key the program finds none waiting
// once, so it presents a frame and waits, as at a real keyboard.
std::vector<std::string> script(std::initializer_list<std::string> parts) {
    std::vector<std::string> keys;
    for (const std::string& part : parts) {
        if (part.size() == 2 && part[0] == '\0') {
            keys.insert(keys.end(), {"", part});
            continue;
        }
        for (char c : part)
            keys.insert(keys.end(), {"", std::string(1, c)});
    }
    return keys;
}

// How the run ended: the exit status, or -1 while still waiting for a key.
int run(const std::vector<std::string>& keys) {
    feed_keys(keys);
    try {
        main_flow();
    } catch (const ProgramExit& e) {
        return e.status;
    } catch (const ScriptEnded&) {
        return -1;
    }
}

// The keys that fill the three fields, each line ended by Enter.
std::string address(const std::string& name = "Jane Doe", const std::string& street = "1 Main St",
                    const std::string& city = "Springfield, IL  62701") {
    return name + "\r" + street + "\r" + city + "\r";
}

std::string label_block(const std::string& name, const std::string& street,
                        const std::string& city) {
    auto line = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text + "\r\n";
    };
    return line(name, 25) + line(street, 25) + line(city, 30) + "\\v+.09i\r\n";
}

// Whether the screen shows the code page 437 text from (row, column).
bool shows(const ScreenMemory& screen, int row, int column, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (screen_cell(screen, row, column + static_cast<int>(i))[0] !=
            static_cast<unsigned char>(text[i]))
            return false;
    return true;
}

// The first frame, from `from` on, that shows `text` at (row, column).
int frame_showing(int row, int column, const std::string& text, std::size_t from = 0) {
    for (std::size_t i = from; i < memory_backend.frames.size(); ++i)
        if (shows(memory_backend.frames[i].screen, row, column, text)) return static_cast<int>(i);
    return -1;
}

TEST_F(FlowTest, AnOrdinaryRun) {
    EXPECT_EQ(run(script({address(), "y3\rTimes New Roman\r\r"})), 0);
    const std::string block = label_block("Jane Doe", "1 Main St", "Springfield, IL  62701");
    EXPECT_EQ(file("seen.fil"), block + block + block);
    EXPECT_EQ(file("seen.fil").size(), 285u);
    EXPECT_EQ(file("args"), "name.fil\n+fo\nTimes\nNew\nRoman\n+pl\n1i\n+lm\n.5i\n-tm\n-bm\n");
    EXPECT_FALSE(exists("name.fil"));
    EXPECT_EQ(row_text(1),
              "                          \xE2\x96\xA0 Marrowgate Label Works \xE2\x96\xA0");
    EXPECT_EQ(console.state.row, 10);
    EXPECT_EQ(console.state.column, 1);
    // The prompts where they belong, before the screen was cleared to print.
    EXPECT_GE(frame_showing(17, 30, "Correct ? Y/N "), 0);
    EXPECT_GE(frame_showing(18, 30, "How many labels ->  "), 0);
    EXPECT_GE(frame_showing(19, 30, "Which font -> Times New Roman"), 0);
    EXPECT_GE(frame_showing(20, 20, "<ENTER> to begin printing; <ESC> to quit "), 0);
}

// A working directory deeper than PATH_MAX: the job is written, printed and
// deleted there like anywhere else, never a "FILE NOT FOUND" and a restart.
TEST_F(FlowTest, AWorkingDirectoryDeeperThanPathMax) {
    const std::string step(200, 'd');
    int depth = 0;
    for (; depth * static_cast<int>(step.size() + 1) <= PATH_MAX; ++depth)
        ASSERT_TRUE(mkdir(step.c_str(), 0700) == 0 && chdir(step.c_str()) == 0);
    EXPECT_EQ(run(script({address(), "y1\rF\r\r"})), 0);
    EXPECT_EQ(file_contents("seen.fil"),
              label_block("Jane Doe", "1 Main St", "Springfield, IL  62701"));
    EXPECT_NE(access("name.fil", F_OK), 0);
    for (; depth > 0; --depth) {
        unlink("seen.fil");
        unlink("args");
        ASSERT_TRUE(chdir("..") == 0 && rmdir(step.c_str()) == 0);
    }
}

// The command as the interpreter receives it: an empty font leaves two
// blanks between +fo and +pl. The print program starts on the blank blue
// screen.
TEST_F(FlowTest, AnEmptyFontAndTheScreenWhilePrinting) {
    write_executable(dir / "bin" / "interpreter",
                     "#!/bin/sh\nprintf '%s\\n' \"$@\" > interpreter-args\nexec /bin/sh \"$@\"\n");
    setenv("COMSPEC", (dir / "bin" / "interpreter").c_str(), 1);
    EXPECT_EQ(run(script({address(), "y1\r\r\r"})), 0);
    EXPECT_EQ(file("interpreter-args"), "-c\nqlprint name.fil  +fo  +pl 1i +lm .5i -tm -bm\n");
    EXPECT_EQ(file("args"), "name.fil\n+fo\n+pl\n1i\n+lm\n.5i\n-tm\n-bm\n");
    ASSERT_EQ(memory_backend.releases.size(), 1u);
    const std::size_t before = memory_backend.releases[0];
    ASSERT_GT(before, 0u);
    const Console& shown = memory_backend.frames[before - 1];
    std::string blank;
    for (int r = 1; r <= 25; ++r)
        blank += std::string(80, ' ') + '\n';
    EXPECT_EQ(screen_text(shown.screen), blank);
    EXPECT_EQ(screen_cell(shown.screen, 25, 80)[1], 0x1E);
    EXPECT_EQ(shown.state.row, 1);
    EXPECT_EQ(shown.state.column, 1);
}

TEST_F(FlowTest, ConfirmationAndEnterEscPrompts) {
    // Other keys and an extended key re-ask silently; n re-edits in
    // overtype mode (Z replaces the J); other keys at the Enter/Esc prompt
    // are swallowed; Esc there leaves the job file.
    EXPECT_EQ(run(script({address(), "x", up, "nZ\r\r\rY1\rF\ra", f1, esc})), 0);
    EXPECT_EQ(file("name.fil"), label_block("Zane Doe", "1 Main St", "Springfield, IL  62701"));
    EXPECT_FALSE(exists("args")); // nothing printed
    // While the user edited again, the prompt was blanked in blue.
    const int re_edit = frame_showing(10, 35, "Zane Doe");
    ASSERT_GE(re_edit, 0);
    const Console& frame = memory_backend.frames[re_edit];
    EXPECT_EQ(row_text(17, frame.screen), "");
    EXPECT_EQ(screen_cell(frame.screen, 17, 30)[1], 0x11);
    EXPECT_EQ(frame.state.cursor_start, 0); // the block cursor of overtype mode
    EXPECT_EQ(frame_showing(17, 44, "x"), -1);
}

TEST_F(FlowTest, EscInTheEditorCreatesNoJobFile) {
    EXPECT_EQ(run(script({"Jane", esc})), 0);
    EXPECT_FALSE(exists("name.fil"));
    EXPECT_EQ(row_text(3), "    Thank you for using Quillotype Address Labels utility. I hope you");
}

TEST_F(FlowTest, CountTexts) {
    struct Case {
        std::string typed; // the lines typed at the count prompt
        int labels;
    } cases[] = {
        {"0", 0},      {"-3", 0},         {"", 0},         {"abc", 0},       {"2.5", 2},
        {"3.5", 4},    {"1 2", 12},       {"\"3\"", 3},    {" 2  ", 2},      {"&H3", 3},
        {"1,2\r2", 2}, {"\"1\" 2\r1", 1}, {"40000\r1", 1}, {"-32769\r0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        EXPECT_EQ(run(script({address("a", "b", "c"), "y", c.typed, "\rF\r", esc})), 0);
        EXPECT_EQ(file("name.fil").size(), 95u * c.labels);
    }
}

// A rejected count line: the message below it, the prompt again at column
// 1 of the row after the message; the blank row left by Enter stays.
TEST_F(FlowTest, RedoFromStart) {
    EXPECT_EQ(run(script({address(), "y1,2\r"})), -1);
    EXPECT_EQ(row_text(18), std::string(29, ' ') + "How many labels ->  1,2");
    EXPECT_EQ(row_text(19), "");
    EXPECT_EQ(row_text(20), "Redo from start");
    EXPECT_EQ(row_text(21), "How many labels ->");
    EXPECT_EQ(console.state.row, 21);
    EXPECT_EQ(console.state.column, 21);
    EXPECT_FALSE(exists("name.fil")); // nothing created yet
}

// The print program removes the job file: the wide window, any key, and
// the flow starts again with empty fields.
TEST_F(FlowTest, AJobFileGoneAtDeletionRestarts) {
    print_program("rm name.fil\n");
    EXPECT_EQ(run(script({address(), "y1\rF\r\rk", esc})), 0);
    const std::string text =
        "FILE NOT FOUND ERROR, PLEASE COPY QX.EXE TO YOUR QUILLOTYPE DIRECTORY";
    const int message = frame_showing(12, 5, text);
    ASSERT_GE(message, 0);
    const Console& shown = memory_backend.frames[message];
    EXPECT_EQ(screen_cell(shown.screen, 10, 4)[1], 0x4F);
    EXPECT_EQ(screen_cell(shown.screen, 14, 76)[1], 0x4F);
    EXPECT_EQ(screen_cell(shown.screen, 10, 3)[1], 0x1E); // the blank blue screen
    // After the key: the title again, and the name field empty.
    const int again = frame_showing(10, 16, "Name:", message + 1);
    ASSERT_GE(again, 0);
    EXPECT_EQ(row_text(10, memory_backend.frames[again].screen), "               Name:");
}

// A file size limit for one test, the old one back afterwards; the
// kernel's SIGXFSZ is let go, as the terminal backend lets it go.
struct ScopedFileSizeLimit {
    rlimit saved;
    void (*saved_handler)(int);
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        saved_handler = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, saved_handler);
    }
};

// A full disk while the job file is written: the job file cut short is
// gone before the narrow window shows.
TEST_F(FlowTest, AFullDiskShowsTheNarrowWindowAndRestarts) {
    ScopedFileSizeLimit limit(100);
    EXPECT_EQ(run(script({address(), "y2\rF\r", "k", esc})), 0);
    const int message = frame_showing(12, 20, "THIS DISKETTE IS FULL, PLEASE INSERT A NEW ONE");
    ASSERT_GE(message, 0);
    const Console& shown = memory_backend.frames[message];
    EXPECT_EQ(screen_cell(shown.screen, 10, 9)[1], 0x4F);
    EXPECT_EQ(screen_cell(shown.screen, 14, 71)[1], 0x4F);
    EXPECT_EQ(screen_cell(shown.screen, 12, 20)[1], 0x0E); // in the colours in effect, 14 on 0
    EXPECT_FALSE(file_is_open());
    EXPECT_FALSE(exists("name.fil"));
    EXPECT_GE(frame_showing(10, 16, "Name:", message + 1), 0);
}

// A job file that another program holds locked is neither written nor
// printed: the narrow window says so, and the flow starts again.
TEST_F(FlowTest, AJobFileInUseElsewhereIsLeftAlone) {
    write_executable(dir / "name.fil", "Alice's job\r\n");
    const int other = open("name.fil", O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);
    EXPECT_EQ(run(script({address(), "y2\r", "k", esc})), 0);
    close(other);
    const int message =
        frame_showing(12, 12, "ANOTHER QLABELS IS USING NAME.FIL, PLEASE TRY AGAIN LATER");
    ASSERT_GE(message, 0);
    EXPECT_EQ(screen_cell(memory_backend.frames[message].screen, 10, 9)[1], 0x4F);
    EXPECT_GE(frame_showing(10, 16, "Name:", message + 1), 0);
    EXPECT_EQ(file("name.fil"), "Alice's job\r\n");
    EXPECT_FALSE(exists("args"));
}

// A print command that fails, or ends with status 3 (printing turned down
// at the print program's question), keeps the job file and its words on
// the screen, says how it ended in a window (and that the job file is gone
// when it no longer is in its directory), and after a key the closing
// screen ends the program with status 1.
TEST_F(FlowTest, APrintThatDidNotHappenIsNeverASuccess) {
    struct Case {
        const char* what;
        const char* interpreter; // the body of the interpreter in COMSPEC
        const char* text;
        int column;
        bool kept;
    } cases[] = {
        {"an exit status", "exit 4\n", "THE PRINT COMMAND FAILED (EXIT STATUS 4); NAME.FIL IS KEPT",
         11, true},
        {"a signal", "kill -TERM $$\n", "THE PRINT COMMAND FAILED (SIGNAL 15); NAME.FIL IS KEPT",
         13, true},
        {"printing turned down", "exit 3\n", "NOTHING WAS PRINTED, AS YOU ASKED; NAME.FIL IS KEPT",
         15, true},
        {"printing turned down, the job file deleted", "rm name.fil\nexit 3\n",
         "NOTHING WAS PRINTED, AS YOU ASKED; NAME.FIL IS GONE", 15, false},
        {"signal 3, not a status", "kill -QUIT $$\n",
         "THE PRINT COMMAND FAILED (SIGNAL 3); NAME.FIL IS KEPT", 14, true},
        {"the directory gone, the job file with it", "rm -r \"$PWD\"\nexit 1\n",
         "THE PRINT COMMAND FAILED (EXIT STATUS 1); NAME.FIL IS GONE", 11, false},
        {"the job file deleted", "rm name.fil\nexit 1\n",
         "THE PRINT COMMAND FAILED (EXIT STATUS 1); NAME.FIL IS GONE", 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        write_executable(dir / "bin" / "interpreter", std::string("#!/bin/sh\n") + c.interpreter);
        setenv("COMSPEC", (dir / "bin" / "interpreter").c_str(), 1);
        EXPECT_EQ(run(script({address(), "y1\rF\r\r", "k"})), 1);
        EXPECT_EQ(exists("name.fil"), c.kept);
        ASSERT_EQ(memory_backend.kept_screens.size(), 1u);
        EXPECT_TRUE(memory_backend.kept_screens[0]);
        const int message = frame_showing(12, c.column, c.text);
        ASSERT_GE(message, 0);
        EXPECT_EQ(screen_cell(memory_backend.frames[message].screen, 10, 9)[1], 0x4F);
        // What the command wrote is forgotten before the closing screen.
        ASSERT_EQ(memory_backend.forgotten_screens.size(), 1u);
        EXPECT_GT(memory_backend.forgotten_screens[0], static_cast<std::size_t>(message));
        EXPECT_EQ(row_text(3),
                  "    Thank you for using Quillotype Address Labels utility. I hope you");
    }
}

// The font prompt takes no more than the print command can carry: the rest
// rings the bell, and the run goes on.
TEST_F(FlowTest, AFontLongerThanTheCommandCarriesIsCutAtThePrompt) {
    const std::string font(120, 'F');
    EXPECT_EQ(run(script({address(), "y1\r", font, "\r\r"})), 0);
    EXPECT_EQ(memory_backend.bells, 120 - 79);
    EXPECT_EQ(file("args"),
              "name.fil\n+fo\n" + std::string(79, 'F') + "\n+pl\n1i\n+lm\n.5i\n-tm\n-bm\n");
    EXPECT_FALSE(exists("name.fil"));
}

// Errors the handler retries: a bounded number of times, then the fatal
// report naming the error.
TEST_F(FlowTest, AnErrorThatComesBackEndsWithTheReport) {
    struct Case {
        const char* name;
        std::string keys;
        const char* report;
    } cases[] = {
        {"a directory named name.fil", address() + "y1\r", "Path/File access error in create_file"},
        {"a COMSPEC naming a missing program", address() + "y1\rF\r\r",
         "Illegal function call in run_command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.report[0] == 'P')
            fs::create_directory(dir / "name.fil");
        else
            setenv("COMSPEC", (dir / "no-such-shell").c_str(), 1);
        EXPECT_EQ(run(script({c.keys, "k"})), 1);
        bool reported = false;
        for (int r = 1; r <= 24; ++r)
            reported = reported || row_text(r) == c.report;
        EXPECT_TRUE(reported) << screen_text();
        EXPECT_FALSE(file_is_open());
    }
}

// A key typed before the error and still waiting ends the message's wait
// at once: no frame ever shows the message, and the flow starts again.
TEST_F(FlowTest, AKeyAlreadyWaitingEndsTheMessageAtOnce) {
    print_program("rm name.fil\n");
    feed_text(address() + "y1\rF\r\rk\x1b"); // every key there before it is needed
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(frame_showing(12, 5, "FILE NOT FOUND ERROR"), -1);
    auto first_frame = [](std::size_t from, std::uint8_t attribute) {
        for (std::size_t i = from; i < memory_backend.frames.size(); ++i)
            if (screen_cell(memory_backend.frames[i].screen, 12, 40)[1] == attribute) return i;
        return memory_backend.frames.size();
    };
    const std::size_t window = first_frame(0, 0x4F);
    ASSERT_LT(window, memory_backend.frames.size());
    EXPECT_LT(first_frame(window, 0x30), memory_backend.frames.size()); // the entry area again
}

TEST(CountItem, TakesOneItemOrRefusesTheLine) {
    struct Case {
        const char* line;
        bool accepted;
        const char* item;
    } cases[] = {
        {"3", true, "3"},        {"  3  ", true, "3"}, {"\t\n3", true, "3"},
        {"\"3\"", true, "3"},    {"\"3", true, "3"},   {"\" 3 \"", true, " 3 "},
        {"\"3\"  ", true, "3"},  {"1,2", false, "1"},  {"\"1\",2", false, "1"},
        {"\"1\" 2", false, "1"}, {"", true, ""},       {"1 2", true, "1 2"},
        {",", false, ""},
    };
    for (const Case& c : cases) {
        std::string item;
        EXPECT_EQ(take_count_item(c.line, item), c.accepted) << c.line;
        EXPECT_EQ(item, c.item) << c.line;
    }
}

} // namespace
