// The whole utility on a real terminal, with a recording print program
// first on PATH and a recording interpreter in COMSPEC.
#include "tests/e2e/e2e.h"
#include "tests/support/files.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch working directory; bin/qlprint records its arguments and a copy
// of the job file, bin/interpreter the arguments it was started with. The
// program runs as a copy in bin/, so the qlprint beside it is the stand-in
// (beside the built qlabels stands the real one).
struct Scratch {
    fs::path dir;
    SessionOptions options;

    Scratch() {
        char name[] = "/tmp/qlabels-e2e-XXXXXX";
        dir = mkdtemp(name);
        fs::create_directory(dir / "bin");
        fs::copy_file(QLABELS_BIN, dir / "bin" / "qlabels");
        options.program = (dir / "bin" / "qlabels").string();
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

// Types the address, a count of `count` and the font; true once the
// Enter/Esc prompt is there.
bool order(Qlabels& q, const std::string& name, const std::string& count,
           const std::string& font = "Times") {
    send_text(q.s, name + "\r1 Main St\rSpringfield\r");
    if (!wait_for_text(q.s, 17, 30, "Correct ? Y/N")) return false;
    send_text(q.s, "y" + count + "\r");
    if (!wait_for_text(q.s, 19, 30, "Which font ->")) return false;
    send_text(q.s, font + "\r");
    return wait_for_text(q.s, 20, 20, "<ENTER> to begin printing; <ESC> to quit");
}

const char* const not_found_text =
    "FILE NOT FOUND ERROR, PLEASE COPY QX.EXE TO YOUR QUILLOTYPE DIRECTORY";

// Whatever a link at name.fil points to stays as it was: the wide window,
// a key, and the flow starts again.
TEST(Flow, ALinkAtTheJobFileIsNeverWrittenThrough) {
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "a hard link" : "a symbolic link");
        Scratch t;
        fs::create_directory(t.dir / "home");
        write_executable(t.dir / "home" / "victim.txt", "precious\n");
        if (hard)
            fs::create_hard_link(t.dir / "home" / "victim.txt", t.dir / "name.fil");
        else
            fs::create_symlink(t.dir / "home" / "victim.txt", t.dir / "name.fil");
        Qlabels q("xterm-256color", t.options);
        ASSERT_TRUE(q.ready());
        ASSERT_TRUE(enter_address(q));
        send_text(q.s, "2\r");
        ASSERT_TRUE(wait_for_text(q.s, 12, 5, not_found_text)) << screen_text(q.s);
        EXPECT_EQ(cell_at(q.s, 10, 4).bg, ansi_red);
        send_text(q.s, "k");
        ASSERT_TRUE(q.ready());
        send_key(q.s, VTERM_KEY_ESCAPE);
        EXPECT_EQ(q.exit_code(), 0);
        EXPECT_EQ(t.file("home/victim.txt"), "precious\n");
        EXPECT_EQ(fs::is_symlink(t.dir / "name.fil"), !hard);
    }
}

// Two qlabels in one directory: the second is told while the first holds
// its job, and the first prints its own labels.
TEST(Flow, TwoProgramsInOneDirectoryNeverMixTheirJobs) {
    Scratch t;
    Qlabels alice("xterm-256color", t.options);
    Qlabels bob("xterm-256color", t.options);
    ASSERT_TRUE(alice.ready());
    ASSERT_TRUE(bob.ready());
    ASSERT_TRUE(order(alice, "Alice", "1"));
    send_text(bob.s, "Bob\r1 Main St\rSpringfield\r");
    ASSERT_TRUE(wait_for_text(bob.s, 17, 30, "Correct ? Y/N"));
    send_text(bob.s, "y1\r");
    ASSERT_TRUE(
        wait_for_text(bob.s, 12, 12, "ANOTHER QLABELS IS USING NAME.FIL, PLEASE TRY AGAIN LATER"))
        << screen_text(bob.s);
    EXPECT_EQ(cell_at(bob.s, 10, 9).bg, ansi_red);

    send_text(alice.s, "\r");
    EXPECT_EQ(alice.exit_code(), 0);
    EXPECT_EQ(t.file("seen.fil").substr(0, 5), "Alice");
    EXPECT_FALSE(t.exists("name.fil"));

    // Bob starts again, and now prints his own.
    send_text(bob.s, "k");
    ASSERT_TRUE(bob.ready());
    ASSERT_TRUE(order(bob, "Bob", "1"));
    send_text(bob.s, "\r");
    EXPECT_EQ(bob.exit_code(), 0);
    EXPECT_EQ(t.file("seen.fil").substr(0, 3), "Bob");
}

// No print program to be found: the interpreter's words stay on the screen
// under the message, name.fil stays, and the program ends with status 1.
TEST(Flow, APrintCommandThatFailsIsSaid) {
    Scratch t;
    fs::remove(t.dir / "bin" / "qlprint");
    fs::create_directory(t.dir / "empty");
    t.options.env = {{"PATH", (t.dir / "empty").string()}, {"COMSPEC", ""}};
    Qlabels q("xterm-256color", t.options);
    ASSERT_TRUE(q.ready());
    ASSERT_TRUE(order(q, "Jane Doe", "2"));
    send_text(q.s, "\r");
    ASSERT_TRUE(
        wait_for_text(q.s, 12, 10, "THE PRINT COMMAND FAILED (EXIT STATUS 127); NAME.FIL IS KEPT"))
        << screen_text(q.s);
    EXPECT_NE(screen_text(q.s).find("qlprint: not found"), std::string::npos) << screen_text(q.s);
    EXPECT_FALSE(has_exited(q.s));
    send_text(q.s, "k");
    EXPECT_EQ(q.exit_code(), 1);
    EXPECT_TRUE(wait_for_text(q.s, 3, 5, "Thank you for using"));
    EXPECT_EQ(screen_text(q.s).find("not found"), std::string::npos);
    EXPECT_EQ(t.file("name.fil"), block() + block());
    EXPECT_TRUE(q.modes_restored());
}

// A print program that ends with status 3, printing turned down at its
// question: its words stay on the screen under a window that says so, not
// a failure, name.fil stays, and the program ends with status 1.
TEST(Flow, PrintingTurnedDownAtTheQuestionIsSaid) {
    Scratch t;
    write_executable(t.dir / "bin" / "qlprint",
                     "#!/bin/sh\necho 'Enter prints on labels, Esc does not'\nexit 3\n");
    Qlabels q("xterm-256color", t.options);
    ASSERT_TRUE(q.ready());
    ASSERT_TRUE(order(q, "Jane Doe", "2"));
    send_text(q.s, "\r");
    ASSERT_TRUE(wait_for_text(q.s, 12, 15, "NOTHING WAS PRINTED, AS YOU ASKED; NAME.FIL IS KEPT"))
        << screen_text(q.s);
    EXPECT_EQ(cell_at(q.s, 10, 9).bg, ansi_red);
    EXPECT_NE(screen_text(q.s).find("Esc does not"), std::string::npos) << screen_text(q.s);
    EXPECT_EQ(screen_text(q.s).find("FAILED"), std::string::npos);
    send_text(q.s, "k");
    EXPECT_EQ(q.exit_code(), 1);
    EXPECT_TRUE(wait_for_text(q.s, 3, 5, "Thank you for using"));
    EXPECT_EQ(t.file("name.fil"), block() + block());
    EXPECT_TRUE(q.modes_restored());
}

// qlabels started where PATH finds no qlprint (its build tree, an install
// off PATH) runs the qlprint beside it.
TEST(Flow, TheQlprintBesideQlabelsIsRun) {
    Scratch t;
    fs::create_directory(t.dir / "app");
    fs::rename(t.dir / "bin" / "qlabels", t.dir / "app" / "qlabels");
    fs::rename(t.dir / "bin" / "qlprint", t.dir / "app" / "qlprint");
    t.options.program = (t.dir / "app" / "qlabels").string();
    Qlabels q("xterm-256color", t.options);
    ASSERT_TRUE(q.ready());
    ASSERT_TRUE(order(q, "Jane Doe", "3"));
    send_text(q.s, "\r");
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_EQ(t.file("interpreter-args"),
              "-c\nqlprint name.fil  +fo Times +pl 1i +lm .5i -tm -bm\n");
    EXPECT_EQ(t.file("seen.fil"), block() + block() + block());
}

// A font longer than the print command carries is cut at the prompt with
// the bell, and the run goes on.
TEST(Flow, ALongFontIsRefusedPastTheLimit) {
    Scratch t;
    Qlabels q("xterm-256color", t.options);
    ASSERT_TRUE(q.ready());
    ASSERT_TRUE(enter_address(q));
    send_text(q.s, "1\r");
    ASSERT_TRUE(wait_for_text(q.s, 19, 30, "Which font ->"));
    const int bells = bell_count(q.s);
    send_text(q.s, std::string(120, 'F'));
    // Every key taken, then none more rung for.
    ASSERT_TRUE(wait_until(q.s, [&](Session* s) { return bell_count(s) - bells >= 41; }));
    ASSERT_TRUE(wait_quiet(q.s, 100));
    EXPECT_EQ(bell_count(q.s) - bells, 41);
    send_text(q.s, "\r");
    ASSERT_TRUE(wait_for_text(q.s, 20, 20, "<ENTER> to begin printing; <ESC> to quit"));
    send_text(q.s, "\r");
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_EQ(t.file("args"),
              "name.fil\n+fo\n" + std::string(79, 'F') + "\n+pl\n1i\n+lm\n.5i\n-tm\n-bm\n");
}

// The shell words that run qlabels on a small disk in dir/disk and, after
// it ends, list that directory into dir/after: a 200 KB tmpfs in a mount
// namespace of its own where one can be made, else a file size limit.
std::string small_disk_script(const fs::path& dir, const std::string& qlabels) {
    const std::string probe = "unshare -m --propagation private sh -c 'mount -t tmpfs -o size=8k "
                              "tmpfs \"" +
                              (dir / "disk").string() + "\"' 2>/dev/null";
    const std::string user_probe = "unshare -Urm --propagation private sh -c 'mount -t tmpfs -o "
                                   "size=8k tmpfs \"" +
                                   (dir / "disk").string() + "\"' 2>/dev/null";
    std::string run = "cd disk && \"" + qlabels + "\"";
    std::string prefix;
    if (std::system(probe.c_str()) == 0)
        prefix = "exec unshare -m --propagation private sh -c ";
    else if (std::system(user_probe.c_str()) == 0)
        prefix = "exec unshare -Urm --propagation private sh -c ";
    else
        run = "cd disk && prlimit --fsize=204800 \"" + qlabels + "\"";
    if (!prefix.empty()) run = "mount -t tmpfs -o size=200k tmpfs disk && " + run;
    const std::string body = run + "; s=$?; ls -A disk > after 2>&1 || ls -A . > after; exit $s";
    return prefix.empty() ? body : prefix + "'" + body + "'";
}

// A full disk while the job file is written: no name.fil cut short is
// left, the message shows, and the flow starts again.
TEST(Flow, AFullDiskShowsTheMessageAndLeavesNoJobFile) {
    Scratch t;
    fs::create_directory(t.dir / "disk");
    const std::string script = small_disk_script(t.dir, t.options.program);
    t.options.program = "/bin/sh";
    t.options.args = {"-c", script};
    Qlabels q("xterm-256color", t.options);
    ASSERT_TRUE(q.ready()) << script;
    ASSERT_TRUE(enter_address(q));
    send_text(q.s, "5000\r"); // 475,000 bytes
    ASSERT_TRUE(wait_for_text(q.s, 12, 20, "THIS DISKETTE IS FULL, PLEASE INSERT A NEW ONE"))
        << screen_text(q.s);
    EXPECT_EQ(cell_at(q.s, 10, 9).bg, ansi_red);
    EXPECT_EQ(cell_at(q.s, 14, 71).bg, ansi_red);
    send_text(q.s, "k");
    // The flow starts again from the title, with empty fields.
    ASSERT_TRUE(q.ready()); // the window covered the label; it is drawn again
    EXPECT_EQ(row_text(q.s, 10), "               Name:");
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_EQ(t.file("after"), "") << script;
}

} // namespace
