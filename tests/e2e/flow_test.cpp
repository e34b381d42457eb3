// The whole utility on a real terminal, with a recording print program
// first on PATH and a recording interpreter in COMSPEC.
#include "tests/e2e/e2e.h"
#include "tests/support/files.h"

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch working directory; bin/qlprint records its arguments and a copy
// of the job file, bin/interpreter the arguments it was started with.
struct Scratch {
    fs::path dir;
    SessionOptions options;

    Scratch() {
        char name[] = "/tmp/qlabels-e2e-XXXXXX";
        dir = mkdtemp(name);
        fs::create_directory(dir / "bin");
        write_executable(dir / "bin" / "qlprint",
                         "#!/bin/sh\nprintf '%s\\n' \"$@\" > args\ncp name.fil seen.fil\n");
        write_executable(
            dir / "bin" / "interpreter",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > interpreter-args\nexec /bin/sh \"$@\"\n");
        const char* path = std::getenv("PATH");
        options.cwd = dir.string();
        options.env = {{"PATH", (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")},
                       {"COMSPEC", (dir / "bin" / "interpreter").string()}};
    }
    ~Scratch() { fs::remove_all(dir); }

    std::string file(const char* name) const { return file_contents(dir / name); }
    bool exists(const char* name) const { return fs::exists(dir / name); }
};

// Types the address and confirms it; true once the count prompt is there.
bool enter_address(Qlabels& q) {
    send_text(q.s, "Jane Doe\r1 Main St\rSpringfield\r");
    if (!wait_for_text(q.s, 17, 30, "Correct ? Y/N")) return false;
    send_text(q.s, "y");
    return wait_for_text(q.s, 18, 30, "How many labels ->");
}

std::string block() {
    auto line = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text + "\r\n";
    };
    return line("Jane Doe", 25) + line("1 Main St", 25) + line("Springfield", 30) + "\\v+.09i\r\n";
}

TEST(Flow, AnOrdinaryRunFromTitleToClosingScreen) {
    Scratch t;
    Qlabels q("xterm-256color", t.options);
    ASSERT_TRUE(q.ready());
    EXPECT_EQ(row_text(q.s, 2), "                           Quillotype Address Labels");
    ASSERT_TRUE(enter_address(q));
    send_text(q.s, "3\r");
    ASSERT_TRUE(wait_for_text(q.s, 19, 30, "Which font ->"));
    send_text(q.s, "Times\r");
    ASSERT_TRUE(wait_for_text(q.s, 20, 20, "<ENTER> to begin printing; <ESC> to quit"));
    send_text(q.s, "\r");
    EXPECT_EQ(q.exit_code(), 0);

    EXPECT_EQ(t.file("interpreter-args"),
              "-c\nqlprint name.fil  +fo Times +pl 1i +lm .5i -tm -bm\n");
    EXPECT_EQ(t.file("args"), "name.fil\n+fo\nTimes\n+pl\n1i\n+lm\n.5i\n-tm\n-bm\n");
    EXPECT_EQ(t.file("seen.fil"), block() + block() + block());
    EXPECT_FALSE(t.exists("name.fil"));

    EXPECT_TRUE(q.modes_restored()) << describe_modes(current_modes(q.s));
    EXPECT_EQ(row_text(q.s, 1),
              "                          \xE2\x96\xA0 Marrowgate Label Works \xE2\x96\xA0");
    EXPECT_TRUE(cell_at(q.s, 1, 30).blink);
    EXPECT_FALSE(cell_at(q.s, 3, 10).blink);
    EXPECT_EQ(cursor_row(q.s), 10);
    EXPECT_EQ(cursor_column(q.s), 1);
}

TEST(Flow, EscAtTheLastPromptLeavesTheJobFile) {
    Scratch t;
    Qlabels q("xterm-256color", t.options);
    ASSERT_TRUE(q.ready());
    ASSERT_TRUE(enter_address(q));
    send_text(q.s, "2\rTimes\r");
    ASSERT_TRUE(wait_for_text(q.s, 20, 20, "<ENTER> to begin printing; <ESC> to quit"));
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_EQ(t.file("name.fil"), block() + block());
    EXPECT_FALSE(t.exists("args"));
    EXPECT_TRUE(wait_for_text(q.s, 3, 5, "Thank you for using"));
}

TEST(Flow, AFullDiskShowsTheMessageAndStartsAgain) {
    Scratch t;
    fs::create_symlink("/dev/full", t.dir / "name.fil");
    Qlabels q("xterm-256color", t.options);
    ASSERT_TRUE(q.ready());
    ASSERT_TRUE(enter_address(q));
    send_text(q.s, "2\r");
    ASSERT_TRUE(wait_for_text(q.s, 12, 20, "THIS DISKETTE IS FULL, PLEASE INSERT A NEW ONE"));
    EXPECT_EQ(cell_at(q.s, 10, 9).bg, ansi_red);
    EXPECT_EQ(cell_at(q.s, 14, 71).bg, ansi_red);
    send_text(q.s, "k");
    // The flow starts again from the title, with empty fields.
    ASSERT_TRUE(q.ready()); // the window covered the label; it is drawn again
    EXPECT_EQ(row_text(q.s, 10), "               Name:");
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
}

} // namespace
