// qlprint on a terminal: with something to tell it shows it and waits for
// Enter, as QLPRINT_WAIT says; with nothing, or its input not a terminal,
// it returns at once.
#include "tests/e2e/e2e.h"
#include "tests/support/files.h"
#include "tests/support/print_server.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch directory with a one-label job file and bin/lp, an lp that
// refuses every job (never reached: no print server answers).
struct WaitScratch {
    // Working directory and HOME of the qlprint under test, owned by this object and removed with
    // it.
    fs::path dir;
    // mkdtemp writes the chosen name over the X's, so name has to be a writable array. The job
    // file is opened as binary to keep its CR LF line ends as written, and the unnamed stream is
    // closed at the end of its statement, before qlprint can start.
    WaitScratch() {
        char name[] = "/tmp/qlprint-wait-XXXXXX";
        dir = mkdtemp(name);
        std::ofstream(dir / "name.fil", std::ios::binary)
            << "Jane Doe\r\n1 Main St\r\nSpringfield\r\n\\v+.09i\r\n";
        fs::create_directory(dir / "bin");
        write_executable(
            dir / "bin" / "lp",
            "#!/bin/sh\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n");
    }
    // The tests declare the session after the scratch directory, so it is destroyed first and the
    // directory goes last.
    ~WaitScratch() { fs::remove_all(dir); }
};

// Waits, as qlprint may not have written yet. The text has to lie within one row, because rows are
// joined by newlines.
bool screen_has(Session* s, const std::string& text) {
    return wait_until(
        s, [&](Session* session) { return screen_text(session).find(text) != std::string::npos; });
}

// One run of qlprint and what it should do. In the cases below, status 0 means the labels were
// made, 1 that the printer refused them, and 2 that nothing was printed.
struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    const char* message; // shown on the screen; null: nothing
    // True if qlprint must ask for Enter before it ends.
    bool waits;
    int status;
};

TEST(QlprintWait, OnATerminalItWaitsForEnterAfterItsMessages) {
    const std::string missing_font = "font \"NoSuchFont\" not found; printed in \"DejaVu Sans\"";
    const std::string too_tall = "label 1: its 3 lines are";
    const std::string nowhere = "127.0.0.1:" + std::to_string(free_port());
    const std::vector<Case> cases = {
        {"nothing to tell", {"name.fil", "+fo", "DejaVu", "Sans"}, {}, nullptr, false, 0},
        {"a font used instead",
         {"name.fil", "+fo", "NoSuchFont"},
         {},
         missing_font.c_str(),
         true,
         0},
        {"messages, as the default",
         {"name.fil", "+fo", "NoSuchFont"},
         {{"QLPRINT_WAIT", "messages"}},
         missing_font.c_str(),
         true,
         0},
        {"errors: not for a font alone",
         {"name.fil", "+fo", "NoSuchFont"},
         {{"QLPRINT_WAIT", "errors"}},
         missing_font.c_str(),
         false,
         0},
        {"errors: a label too tall, nothing printed",
         {"name.fil", "+fo", "Sans", "40"},
         {{"QLPRINT_WAIT", "errors"}},
         too_tall.c_str(),
         true,
         2},
        {"nothing printed", {"other.fil"}, {}, "other.fil", true, 2},
        {"never", {"other.fil"}, {{"QLPRINT_WAIT", "never"}}, "other.fil", false, 2},
        {"no print server answers",
         {"name.fil"},
         {{"LPDEST", "labels"}, {"CUPS_SERVER", nowhere}},
         "no print server answers",
         true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitScratch scratch;
        SessionOptions options;
        options.program = QLABELS_BIN_DIR "/qlprint";
        options.args = c.args;
        options.cwd = scratch.dir.string();
        const char* path = std::getenv("PATH");
        options.env = {{"PATH", (scratch.dir / "bin").string() + ":" + (path ? path : "/bin")},
                       {"HOME", scratch.dir.string()},
                       {"XDG_CONFIG_HOME", (scratch.dir / ".config").string()},
                       {"QLPRINT_STOCK", ""},
                       {"QLPRINT_START", ""},
                       {"QLPRINT_OFFSET", ""},
                       {"QLPRINT_PREVIEW", ""},
                       {"LPDEST", ""},
                       {"PRINTER", ""},
                       {"QLPRINT_WAIT", ""}};
        options.env.insert(options.env.end(), c.env.begin(), c.env.end());
        SessionPtr s{start_session(options)};
        ASSERT_TRUE(s);
        int status = -1;
        if (c.message) {
            EXPECT_TRUE(screen_has(s.get(), c.message)) << screen_text(s.get());
        }
        if (c.waits) {
            ASSERT_TRUE(screen_has(s.get(), "qlprint: press Enter to go on"))
                << screen_text(s.get());
            // The PDF is there while the messages are read.
            EXPECT_EQ(fs::exists(scratch.dir / "labels.pdf"), c.status != 2);
            EXPECT_FALSE(has_exited(s.get()));
            send_text(s.get(), "\r");
        }
        ASSERT_TRUE(wait_exit(s.get(), patience_ms, &status, nullptr)) << screen_text(s.get());
        EXPECT_EQ(status, c.status);
        if (!c.waits) {
            EXPECT_EQ(screen_text(s.get()).find("press Enter"), std::string::npos);
        }
        if (!c.message) {
            EXPECT_EQ(screen_text(s.get()), std::string(25, '\n'));
        }
    }
}

TEST(QlprintWait, InputNotATerminalNeverWaits) {
    WaitScratch scratch;
    SessionOptions options;
    options.program = QLABELS_BIN_DIR "/qlprint";
    options.args = {"name.fil", "+fo", "NoSuchFont"};
    options.cwd = scratch.dir.string();
    options.env = {{"HOME", scratch.dir.string()},
                   {"XDG_CONFIG_HOME", (scratch.dir / ".config").string()},
                   {"QLPRINT_STOCK", ""},
                   {"QLPRINT_START", ""},
                   {"QLPRINT_OFFSET", ""},
                   {"QLPRINT_PREVIEW", ""},
                   {"QLPRINT_WAIT", ""},
                   {"LPDEST", ""},
                   {"PRINTER", ""}};
    options.stdin_null = true;
    SessionPtr s{start_session(options)};
    ASSERT_TRUE(s);
    int status = -1;
    ASSERT_TRUE(wait_exit(s.get(), patience_ms, &status, nullptr));
    EXPECT_EQ(status, 0);
    EXPECT_NE(screen_text(s.get()).find("NoSuchFont"), std::string::npos);
    EXPECT_EQ(screen_text(s.get()).find("press Enter"), std::string::npos);
}

} // namespace
