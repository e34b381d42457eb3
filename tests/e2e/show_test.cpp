// qlprint --show on a real terminal: the first page drawn in character
// cells where its PNG preview has ink, never a byte of it where standard
// output is no terminal, the terminal's modes given back however the
// question ends, and the question itself deciding whether lp is run.
#include "tests/e2e/e2e.h"
#include "tests/support/files.h"
#include "tests/support/print_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Env = std::vector<std::pair<std::string, std::string>>;

const std::string any_key = "qlprint: press any key to go on";
const std::string print_question = "qlprint: Enter prints on labels, Esc does not";
const std::string not_shown_pipe =
    "qlprint: --show needs a terminal: standard output is not one; the labels are not shown";
const std::string not_shown_dumb =
    "qlprint: --show needs a terminal: TERM is dumb; the labels are not shown";

// A scratch directory with a job file of one known address, as qlabels
// writes it, and bin/ with an lp that records its arguments. The
// program's home and caches are under home/, so the directory holds no
// name starting with "." but what the program leaves there.
struct Scratch {
    fs::path dir;
    SessionOptions options;

    explicit Scratch(const Env& env = {}) {
        char name[] = "/tmp/qlprint-show-XXXXXX";
        dir = mkdtemp(name);
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "home");
        std::ofstream(dir / "name.fil", std::ios::binary)
            << "Jane Doe                 \r\n1 Main St                \r\n"
               "Springfield, IL               \r\n\\v+.09i\r\n";
        write_executable(dir / "bin" / "lp", "#!/bin/sh\nprintf '%s\\n' \"$@\" > lp-args\n");
        const char* path = std::getenv("PATH");
        const fs::path home = dir / "home";
        options.program = QLPRINT_BIN;
        options.cwd = dir.string();
        options.env = {{"PATH", std::string(QLABELS_BIN_DIR) + ":" + (dir / "bin").string() + ":" +
                                    (path ? path : "/usr/bin:/bin")},
                       {"HOME", home.string()},
                       {"XDG_CONFIG_HOME", (home / ".config").string()},
                       {"XDG_CACHE_HOME", (home / ".cache").string()},
                       {"QLPRINT_SHOW", "1"},
                       {"QLPRINT_STOCK", ""},
                       {"QLPRINT_START", ""},
                       {"QLPRINT_OFFSET", ""},
                       {"QLPRINT_PREVIEW", ""},
                       {"QLPRINT_PDF", ""},
                       {"QLPRINT_WAIT", ""},
                       {"COMSPEC", ""},
                       {"LPDEST", ""},
                       {"PRINTER", ""}};
        // What libchafa reads of the terminal it runs in: none of the
        // tests' own.
        for (const char* variable :
             {"COLORTERM", "TERM_PROGRAM", "VTE_VERSION", "KONSOLE_VERSION", "LC_TERMINAL",
              "TERMINAL_NAME", "TMUX", "CTX_BACKEND", "KITTY_WINDOW_ID", "WT_SESSION"})
            options.env.emplace_back(variable, "");
        options.env.insert(options.env.end(), env.begin(), env.end());
    }
    ~Scratch() { fs::remove_all(dir); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool exists(const char* name) const { return fs::exists(dir / name); }

    // Names in the directory starting with ".": a temporary file left.
    std::vector<std::string> hidden() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().starts_with("."))
                names.push_back(entry.path().string());
        return names;
    }
};

bool screen_has(Session* s, const std::string& text) {
    return screen_text(s).find(text) != std::string::npos;
}

// The last bytes written, control bytes shown as \xNN, for a failure.
std::string escaped_tail(const std::string& bytes) {
    std::string shown;
    for (const char c : bytes.substr(bytes.size() > 40 ? bytes.size() - 40 : 0)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
        shown += c >= 0x20 && c < 0x7f ? std::string(1, c) : hex;
    }
    return shown;
}

bool wait_for_screen(Session* s, const std::string& text) {
    return wait_until(s, [&](Session* session) { return screen_has(session, text); });
}

// Waits for the exit: the status, or 128 + the signal.
int exit_code(Session* s) {
    int status = 0, sig = 0;
    if (!wait_exit(s, patience_ms, &status, &sig)) return -1;
    return sig ? 128 + sig : status;
}

// U+2580..U+259F: half blocks, quadrants, the full block and the shades.
bool block_symbol(const std::string& text) {
    return text.size() == 3 && text[0] == '\xE2' && text[1] == '\x96' &&
           static_cast<unsigned char>(text[2]) >= 0x80 &&
           static_cast<unsigned char>(text[2]) <= 0x9F;
}

// A picture's pixels as grey, cut into a grid of cells: each cell's
// darkest pixel and its mean, 0 black to 255 white.
struct Ink {
    int darkest = 255, mean = 255;
};
using InkGrid = std::vector<std::vector<Ink>>;

InkGrid ink_cells(const fs::path& png, int rows, int columns) {
    const std::string command =
        "convert '" + png.string() + "' -colorspace gray -depth 8 pgm:- 2>/dev/null";
    const std::string pgm = command_output(command);
    std::istringstream header(pgm);
    std::string magic;
    int width = 0, height = 0, most = 0;
    header >> magic >> width >> height >> most;
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    if (magic != "P5" || width <= 0 || height <= 0 ||
        pgm.size() < start + static_cast<std::size_t>(width) * height)
        return {};
    InkGrid grid(rows, std::vector<Ink>(columns));
    std::vector<std::vector<long>> sums(rows, std::vector<long>(columns)), counts = sums;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int r = y * rows / height, c = x * columns / width;
            const int grey = static_cast<unsigned char>(pgm[start + y * width + x]);
            grid[r][c].darkest = std::min(grid[r][c].darkest, grey);
            sums[r][c] += grey;
            ++counts[r][c];
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid[r][c].mean = static_cast<int>(sums[r][c] / std::max(1L, counts[r][c]));
    return grid;
}

// The screen's coloured cells: the picture. Rows and columns from 1.
struct Box {
    int top = 0, left = 0, bottom = 0, right = 0;
};
Box coloured_cells(Session* s) {
    Box box{screen_rows(s) + 1, screen_columns(s) + 1, 0, 0};
    for (int row = 1; row <= screen_rows(s); ++row)
        for (int column = 1; column <= screen_columns(s); ++column) {
            const Cell cell = cell_at(s, row, column);
            if (cell.fg == -1 && cell.bg == -1) continue;
            box = {std::min(box.top, row), std::min(box.left, column), std::max(box.bottom, row),
                   std::max(box.right, column)};
        }
    return box;
}

int row_starting(Session* s, const std::string& text) {
    for (int row = 1; row <= screen_rows(s); ++row)
        if (row_text(s, row).starts_with(text)) return row;
    return 0;
}

TEST(Show, TheFirstPageInBlocksWhereItsPreviewHasInk) {
    const struct {
        const char* what;
        std::vector<std::string> stock;
        bool fills_width; // else the height
        int least_text_cells;
    } cases[] = {
        {"a roll, one 4 x 1 inch label a page", {}, true, 100},
        {"a letter sheet of 30, the first label filled", {"+st", "5160"}, false, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        scratch.options.args = {"name.fil", "+pv", "look.png"};
        scratch.options.args.insert(scratch.options.args.end(), c.stock.begin(), c.stock.end());
        scratch.options.rows = 40;
        scratch.options.columns = 100;
        SessionPtr s{start_session(scratch.options)};
        ASSERT_TRUE(s);
        ASSERT_TRUE(wait_for_screen(s.get(), any_key)) << screen_text(s.get());
        const struct termios start = start_modes(s.get());

        // The picture starts where the output began and leaves the
        // question the row below it, within the window.
        const Box box = coloured_cells(s.get());
        const int question = row_starting(s.get(), any_key);
        EXPECT_EQ(box.top, 1);
        EXPECT_EQ(box.left, 1);
        EXPECT_EQ(question, box.bottom + 1) << screen_text(s.get());
        EXPECT_LE(question, 39);
        EXPECT_EQ(c.fills_width ? box.right : box.bottom, c.fills_width ? 100 : 38);
        EXPECT_EQ(cursor_row(s.get()), question);

        const InkGrid ink =
            ink_cells(scratch.dir / "look.png", box.bottom - box.top + 1, box.right - box.left + 1);
        ASSERT_FALSE(ink.empty()) << "look.png cannot be read";
        const int rows = static_cast<int>(ink.size()), columns = static_cast<int>(ink[0].size());
        // Whether the preview has no ink in the cell or around it.
        auto paper = [&](int r, int col) {
            for (int i = std::max(0, r - 1); i <= std::min(rows - 1, r + 1); ++i)
                for (int j = std::max(0, col - 1); j <= std::min(columns - 1, col + 1); ++j)
                    if (ink[i][j].darkest < 250) return false;
            return true;
        };
        // Each cell against the preview, the cells that disagree listed.
        int text_cells = 0, paper_cells = 0;
        std::ostringstream wrong;
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < columns; ++col) {
                const std::string text = cell_at(s.get(), box.top + r, box.left + col).text;
                // Letters' strokes ink half their cell or so; the
                // outlines are thinner.
                const bool letters = ink[r][col].darkest < 64 && ink[r][col].mean < 232;
                text_cells += letters;
                paper_cells += paper(r, col);
                const char* why = text != " " && !block_symbol(text) ? "no block symbol"
                                  : letters && !block_symbol(text)   ? "blank on the letters"
                                  : paper(r, col) && text != " "     ? "ink on bare paper"
                                                                     : nullptr;
                if (why)
                    wrong << "row " << box.top + r << ", column " << box.left + col << ": \""
                          << text << "\", " << why << "\n";
            }
        EXPECT_EQ(wrong.str(), "") << screen_text(s.get());
        EXPECT_GE(text_cells, c.least_text_cells);
        EXPECT_GT(paper_cells, 100);

        send_text(s.get(), "x");
        EXPECT_EQ(exit_code(s.get()), 0) << screen_text(s.get());
        EXPECT_TRUE(modes_equal(start, current_modes(s.get())))
            << describe_modes(current_modes(s.get()));
        EXPECT_TRUE(cursor_visible(s.get()));
        // The colours were reset after the picture: the question has the
        // terminal's own.
        for (int column = 1; column <= static_cast<int>(any_key.size()); ++column) {
            const Cell cell = cell_at(s.get(), question, column);
            EXPECT_EQ(cell.fg, -1) << column;
            EXPECT_EQ(cell.bg, -1) << column;
        }
    }
}

// Standard output a pipe, in a terminal all the same: nothing on it, no
// escape sequence on the terminal, and the note once.
TEST(Show, APipeGetsNothingAndTheNoteOnce) {
    Scratch scratch;
    scratch.options.program = "/bin/sh";
    scratch.options.args = {"-c", "{ \"$0\" name.fil --show 2>err; echo $? >status; } | cat >out",
                            QLPRINT_BIN};
    SessionPtr s{start_session(scratch.options)};
    ASSERT_TRUE(s);
    EXPECT_EQ(exit_code(s.get()), 0);
    EXPECT_EQ(file_contents(scratch.dir / "status"), "0\n");
    EXPECT_EQ(file_contents(scratch.dir / "out"), "");
    EXPECT_EQ(file_contents(scratch.dir / "err"), not_shown_pipe + "\n");
    EXPECT_EQ(received(s.get()).find('\x1b'), std::string::npos);
    EXPECT_TRUE(scratch.exists("labels.pdf"));
}

// Where it cannot draw, or is told not to wait, the run ends without a key.
TEST(Show, ItDoesNotWaitWhereItCannotDrawOrIsToldNever) {
    const struct {
        const char* term;
        Env env;
        bool drawn;
    } cases[] = {
        {"dumb", {}, false},
        {"xterm-256color", {{"QLPRINT_WAIT", "never"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        Scratch scratch(c.env);
        scratch.options.term = c.term;
        scratch.options.args = {"name.fil"};
        SessionPtr s{start_session(scratch.options)};
        ASSERT_TRUE(s);
        EXPECT_EQ(exit_code(s.get()), 0) << screen_text(s.get());
        const std::string bytes = received(s.get());
        EXPECT_EQ(bytes.find("press any key"), std::string::npos) << bytes;
        if (c.drawn) {
            EXPECT_NE(bytes.find("\xE2\x96"), std::string::npos) << "no block drawn";
        } else {
            EXPECT_EQ(bytes.find('\x1b'), std::string::npos) << bytes;
            EXPECT_NE(bytes.find(not_shown_dumb), std::string::npos) << bytes;
        }
        EXPECT_TRUE(scratch.exists("labels.pdf"));
    }
}

// However the question ends, the terminal has its modes back and no
// temporary file is left.
TEST(Show, TheTerminalIsLeftAsFoundHoweverTheQuestionEnds) {
    const struct {
        const char* what;
        std::function<void(Session*)> act;
        int exit; // -1: any end
        bool terminal_left;
    } cases[] = {
        {"Esc", [](Session* s) { send_text(s, "\x1b"); }, 0, true},
        {"Ctrl+C", [](Session* s) { send_text(s, "\x03"); }, 128 + SIGINT, true},
        {"SIGTERM", [](Session* s) { kill_session(s, SIGTERM); }, 128 + SIGTERM, true},
        {"a hang-up", close_terminal, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        scratch.options.args = {"name.fil"};
        SessionPtr s{start_session(scratch.options)};
        ASSERT_TRUE(s);
        ASSERT_TRUE(wait_for_screen(s.get(), any_key)) << screen_text(s.get());
        // The question is read in a raw mode of the program's own.
        EXPECT_FALSE(modes_equal(start_modes(s.get()), current_modes(s.get())));
        c.act(s.get());
        const int code = exit_code(s.get());
        if (c.exit >= 0) {
            EXPECT_EQ(code, c.exit);
        } else {
            EXPECT_NE(code, -1) << "still running";
        }
        if (c.terminal_left) {
            EXPECT_TRUE(modes_equal(start_modes(s.get()), current_modes(s.get())))
                << describe_modes(current_modes(s.get()));
        }
        EXPECT_EQ(scratch.hidden(), std::vector<std::string>{});
        EXPECT_TRUE(scratch.exists("labels.pdf"));
    }
}

// A raw queue "labels" on a print server of the test's own, made in
// A signal while the picture is still being written (a kitty picture of a
// sheet is over a megabyte) ends its control string and resets the
// colours, so that the terminal does not swallow what comes after it.
TEST(Show, ASignalMidPictureEndsItsString) {
    Scratch scratch(Env{{"QLPRINT_SHOW", "kitty"}});
    scratch.options.args = {"name.fil", "+st", "5160"};
    SessionPtr s{start_session(scratch.options)};
    ASSERT_TRUE(s);
    ASSERT_TRUE(wait_until(s.get(), [](Session* session) {
        return received(session).find("\x1b_G") != std::string::npos;
    }));
    kill_session(s.get(), SIGTERM);
    EXPECT_EQ(exit_code(s.get()), 128 + SIGTERM);
    const std::string bytes = received(s.get());
    if (bytes.find(any_key) == std::string::npos) { // the kill came before the picture's end
        EXPECT_TRUE(bytes.ends_with("\x1b\\\x1b[0m\r\n")) << escaped_tail(bytes);
        feed_emulator(s.get(), "after");
        EXPECT_TRUE(screen_has(s.get(), "after")) << screen_text(s.get());
    }
    EXPECT_EQ(scratch.hidden(), std::vector<std::string>{});
}

// scratch; why not, or empty.
std::string serve_labels(const std::string& scratch, PrintServer& server) {
    std::string lpadmin;
    if (std::string why = cannot_serve(lpadmin); !why.empty()) return why;
    if (std::string why = start_server(scratch, server); !why.empty()) return why;
    const std::string add = "CUPS_SERVER=" + server.server() + " '" + lpadmin +
                            "' -p labels -v capture:" + server.dir + "/out/labels.out -E";
    return std::system(add.c_str()) == 0 ? "" : "lpadmin could not make the queue";
}

TEST(PrintRoadCups, TheKeyAtTheQuestionDecidesWhetherLpRuns) {
    Scratch server_dir;
    PrintServer server; // stopped before its directory is removed
    if (const std::string why = serve_labels(server_dir.dir.string(), server); !why.empty())
        GTEST_SKIP() << why;
    // Keys that answer nothing are followed by one that does, which the
    // question takes only if it still waits: after a cursor key Enter
    // prints, where an Esc taken from the key's sequence would not; after a
    // paste with a line break Esc does not, where its CR taken as Enter
    // would.
    const struct {
        const char* what;
        const char* keys;
        const char* then; // "": none
        int exit;
    } cases[] = {
        {"Esc", "\x1b", "", 3},
        {"Enter", "\r", "", 0},
        {"n", "n", "", 3},
        {"a cursor key, then Enter", "\x1b[A", "\r", 0},
        {"a paste with a line break, then Esc", "Jane Doe\r", "\x1b", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch({{"PRINTER", "labels"}, {"CUPS_SERVER", server.server()}});
        scratch.options.args = {"name.fil"};
        SessionPtr s{start_session(scratch.options)};
        ASSERT_TRUE(s);
        ASSERT_TRUE(wait_for_screen(s.get(), print_question)) << screen_text(s.get());
        send_text(s.get(), c.keys);
        if (*c.then) {
            // Read, and no answer: the question waits for another key.
            EXPECT_TRUE(wait_reading(s.get())) << screen_text(s.get());
            EXPECT_FALSE(scratch.exists("lp-args"));
            send_text(s.get(), c.then);
        }
        EXPECT_EQ(exit_code(s.get()), c.exit) << screen_text(s.get());
        EXPECT_EQ(scratch.exists("lp-args"), c.exit == 0);
        EXPECT_EQ(screen_has(s.get(), "qlprint: not printed, as you asked; the labels are in "
                                      "labels.pdf"),
                  c.exit == 3)
            << screen_text(s.get());
        EXPECT_TRUE(scratch.exists("labels.pdf"));
        EXPECT_TRUE(modes_equal(start_modes(s.get()), current_modes(s.get())));
    }
}

// Through qlabels: the typed address, the question in its terminal, and
// qlabels telling Esc from a printer's fault.
TEST(PrintRoadCups, QlabelsTakesEscAtTheQuestionAsTheUsersChoice) {
    Scratch server_dir;
    PrintServer server; // stopped before its directory is removed
    if (const std::string why = serve_labels(server_dir.dir.string(), server); !why.empty())
        GTEST_SKIP() << why;
    const struct {
        const char* key;
        int exit;
    } cases[] = {{"\x1b", 1}, {"\r", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit == 0 ? "Enter" : "Esc");
        Scratch road({{"PRINTER", "labels"}, {"CUPS_SERVER", server.server()}});
        fs::remove(road.dir / "name.fil");
        road.options.program.clear();
        Qlabels q("xterm-256color", road.options);
        ASSERT_TRUE(type_address(q, "Jane Doe\r1 Main St\rSpringfield, IL\r"));
        ASSERT_TRUE(confirm_and_print(q, "1", "DejaVu Sans"));
        ASSERT_TRUE(wait_for_screen(q.s, print_question)) << screen_text(q.s);
        send_text(q.s, c.key);
        if (c.exit == 1) {
            ASSERT_TRUE(wait_for_screen(q.s, "NOTHING WAS PRINTED, AS YOU ASKED; NAME.FIL IS KEPT"))
                << screen_text(q.s);
            EXPECT_NE(row_text(q.s, 12).find("NOTHING WAS PRINTED"), std::string::npos)
                << screen_text(q.s);
            EXPECT_TRUE(road.exists("name.fil"));
            EXPECT_FALSE(has_exited(q.s));
            send_text(q.s, "\r");
        }
        EXPECT_EQ(q.exit_code(), c.exit) << screen_text(q.s);
        EXPECT_TRUE(wait_for_text(q.s, 3, 5, "Thank you for using")) << screen_text(q.s);
        EXPECT_EQ(road.exists("lp-args"), c.exit == 0);
        EXPECT_EQ(road.exists("name.fil"), c.exit == 1);
        EXPECT_TRUE(q.modes_restored());
    }
}

} // namespace
