// qlprint --show drawing pictures: the sixel and kitty streams decoded
// and laid over the PNG preview of the same run, the kind picked from the
// terminal's own answers, and a sixel page seen in a real xterm.
#include "tests/e2e/e2e.h"
#include "tests/support/files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Env = std::vector<std::pair<std::string, std::string>>;

// A scratch directory with a job file of one known address, as qlabels
// writes it; the program's home under home/. Kept where the test failed
// and said so, for the files it names.
struct Scratch {
    fs::path dir;
    SessionOptions options;
    bool keep = false;

    explicit Scratch(const Env& env = {}) {
        char name[] = "/tmp/qlprint-pictures-XXXXXX";
        dir = mkdtemp(name);
        fs::create_directories(dir / "home");
        std::ofstream(dir / "name.fil", std::ios::binary)
            << "Jane Doe                 \r\n1 Main St                \r\n"
               "Springfield, IL               \r\n\\v+.09i\r\n";
        const fs::path home = dir / "home";
        options.program = QLPRINT_BIN;
        options.cwd = dir.string();
        options.rows = 40;
        options.columns = 100;
        options.env = {{"HOME", home.string()},
                       {"XDG_CONFIG_HOME", (home / ".config").string()},
                       {"XDG_CACHE_HOME", (home / ".cache").string()},
                       {"QLPRINT_WAIT", "never"}};
        for (const char* unset :
             {"QLPRINT_STOCK", "QLPRINT_START", "QLPRINT_OFFSET", "QLPRINT_PREVIEW", "QLPRINT_PDF",
              "COMSPEC", "LPDEST", "PRINTER", "COLORTERM", "TERM_PROGRAM", "VTE_VERSION",
              "KONSOLE_VERSION", "LC_TERMINAL", "TERMINAL_NAME", "TMUX", "CTX_BACKEND",
              "KITTY_WINDOW_ID", "WT_SESSION"})
            options.env.emplace_back(unset, "");
        options.env.insert(options.env.end(), env.begin(), env.end());
    }
    ~Scratch() {
        if (!keep) fs::remove_all(dir);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

// A picture as grey, 0 black to 255 white, transparent parts on white.
struct Grey {
    int width = 0, height = 0;
    std::string pixels;
    int at(int x, int y) const { return static_cast<unsigned char>(pixels[y * width + x]); }
};

// ImageMagick's reading of `source` (a file, or "rgba:FILE" with `before`
// giving its size), resized to exactly `size` ("WxH") where one is given.
Grey read_grey(const std::string& source, const std::string& size = "",
               const std::string& before = "") {
    const std::string pgm = command_output(
        "convert " + before + " '" + source + "'" + (size.empty() ? "" : " -resize " + size + "!") +
        " -background white -alpha remove -colorspace gray -strip -depth 8 pgm:- 2>/dev/null");
    std::istringstream header(pgm);
    std::string magic;
    Grey grey;
    int most = 0;
    header >> magic >> grey.width >> grey.height >> most;
    const auto area = static_cast<std::size_t>(std::max(0, grey.width * grey.height));
    if (magic != "P5" || area == 0 || pgm.size() < area) return {};
    grey.pixels = pgm.substr(pgm.size() - area);
    return grey;
}

std::string size_of(const Grey& grey) {
    return std::to_string(grey.width) + "x" + std::to_string(grey.height);
}

// Pixels of `a` darker than 64 with nothing darker than 128 in `b` within
// two pixels; counts how many dark ones `a` has too.
int dark_without_ink_near(const Grey& a, const Grey& b, int& dark) {
    int missed = 0;
    dark = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) >= 64) continue;
            ++dark;
            bool near = false;
            for (int j = std::max(0, y - 2); j <= std::min(b.height - 1, y + 2) && !near; ++j)
                for (int i = std::max(0, x - 2); i <= std::min(b.width - 1, x + 2) && !near; ++i)
                    near = b.at(i, j) < 128;
            missed += !near;
        }
    return missed;
}

// The drawn picture against the preview brought to its size: on average
// nearer than half of what a blank page would be (resampling blurs only
// the strokes' edges), and the text's dark pixels where the other has ink.
void expect_like_preview(const Grey& drawn, const fs::path& preview) {
    const Grey look = read_grey(preview.string(), size_of(drawn));
    ASSERT_EQ(size_of(look), size_of(drawn)) << preview << " cannot be read";
    long difference = 0, blank = 0;
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
        const int a = static_cast<unsigned char>(drawn.pixels[i]);
        const int b = static_cast<unsigned char>(look.pixels[i]);
        difference += std::abs(a - b);
        blank += 255 - b;
    }
    EXPECT_LT(difference * 2, blank)
        << "mean difference " << difference / double(look.pixels.size());
    int dark_drawn = 0, dark_look = 0;
    const int missed_drawn = dark_without_ink_near(drawn, look, dark_drawn);
    const int missed_look = dark_without_ink_near(look, drawn, dark_look);
    EXPECT_GT(dark_drawn, 200);
    EXPECT_LE(missed_drawn * 100, dark_drawn) << dark_drawn << " dark pixels drawn";
    EXPECT_LE(missed_look * 100, dark_look) << dark_look << " dark pixels in the preview";
}

// The bytes between the first `start` at or after `from` and the next
// `end`; `from` moves past them. Empty where there is none.
std::string between(const std::string& bytes, const std::string& start, const std::string& end,
                    std::size_t& from) {
    const std::size_t a = bytes.find(start, from);
    const std::size_t b = a == std::string::npos ? a : bytes.find(end, a + start.size());
    if (b == std::string::npos) return from = std::string::npos, "";
    from = b + end.size();
    return bytes.substr(a + start.size(), b - a - start.size());
}

std::string base64_decoded(const std::string& text) {
    std::string out;
    int bits = 0, value = 0;
    for (const char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = c ? std::strchr(digits, c) : nullptr;
        if (!at) continue; // '=' padding
        value = value << 6 | static_cast<int>(at - digits);
        if ((bits += 6) >= 8) out += static_cast<char>(value >> (bits -= 8) & 0xFF);
    }
    return out;
}

// The number after `key=` in a kitty command's control data; -1 if none.
int kitty_key(const std::string& control, const std::string& key) {
    std::size_t at = ("," + control).find("," + key + "=");
    return at == std::string::npos ? -1 : std::atoi(control.c_str() + at + key.size() + 1);
}

// The picture the program drew: its one DCS string decoded from sixels,
// or its kitty commands' RGBA payload. Files go into dir.
Grey decoded_sixels(const std::string& bytes, const fs::path& dir) {
    std::size_t from = 0;
    const std::string body = between(bytes, "\x1bP", "\x1b\\", from);
    if (from == std::string::npos) return {};
    std::ofstream(dir / "pic.six", std::ios::binary) << "\x1bP" << body << "\x1b\\";
    EXPECT_EQ(bytes.find("\x1bP", from), std::string::npos) << "a second DCS string";
    if (std::system(
            ("convert '" + (dir / "pic.six").string() + "' '" + (dir / "pic.png").string() + "'")
                .c_str()) != 0)
        return {};
    return read_grey((dir / "pic.png").string());
}

Grey decoded_kitty(const std::string& bytes, const fs::path& dir, std::string& header) {
    std::size_t from = 0;
    header = between(bytes, "\x1b_G", "\x1b\\", from);
    const int width = kitty_key(header, "s"), height = kitty_key(header, "v");
    EXPECT_EQ(kitty_key(header, "f"), 32) << header;
    std::string rgba, command;
    int more = 1;
    while (more == 1 && !(command = between(bytes, "\x1b_G", "\x1b\\", from)).empty()) {
        const std::size_t semicolon = command.find(';');
        more = kitty_key(command.substr(0, semicolon), "m");
        if (semicolon != std::string::npos) rgba += base64_decoded(command.substr(semicolon + 1));
    }
    EXPECT_EQ(more, 0) << "the last chunk says m=0";
    EXPECT_EQ(rgba.size(), 4UL * std::max(0, width) * std::max(0, height)) << header;
    std::ofstream(dir / "pic.rgba", std::ios::binary) << rgba;
    return read_grey("rgba:" + (dir / "pic.rgba").string(), "",
                     "-size " + std::to_string(width) + "x" + std::to_string(height) + " -depth 8");
}

int exit_code(Session* s) {
    int status = 0, sig = 0;
    if (!wait_exit(s, patience_ms, &status, &sig)) return -1;
    wait_until(s, output_closed);
    return sig ? 128 + sig : status;
}

const std::vector<std::string> roll = {}, sheet = {"+st", "5160"};

// Each picture kind on a roll and on a sheet, with the window's pixels
// given, or a kind named and 10 x 20 pixel cells assumed.
struct Drawn {
    const char* what;
    const char* term;
    const char* show;
    std::vector<std::string> stock;
    int pixel_width, pixel_height; // of the window; 0 not given
    int cell_width, cell_height;   // what the picture is fitted to
};

// What the program wrote on the terminal for the case, with the preview
// beside it in the scratch directory; empty where it did not end well.
std::string drawn_bytes(Scratch& scratch, const Drawn& c) {
    scratch.options.term = c.term;
    scratch.options.args = {"name.fil", "+pv", "look.png"};
    scratch.options.args.insert(scratch.options.args.end(), c.stock.begin(), c.stock.end());
    scratch.options.pixel_width = c.pixel_width;
    scratch.options.pixel_height = c.pixel_height;
    SessionPtr s{start_session(scratch.options)};
    if (!s) return "";
    const int code = exit_code(s.get());
    EXPECT_EQ(code, 0) << screen_text(s.get());
    return code == 0 ? received(s.get()) : "";
}

TEST(ShowPictures, TheSixelsDecodedAreThePreviewAtTheirScale) {
    const Drawn cases[] = {
        {"a roll, 8 x 16 pixel cells", "xterm-256color", "sixels", roll, 800, 640, 8, 16},
        {"a sheet, cells of no size given", "xterm-256color", "sixels", sheet, 0, 0, 10, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch(Env{{"QLPRINT_SHOW", c.show}});
        const std::string bytes = drawn_bytes(scratch, c);
        ASSERT_FALSE(bytes.empty());
        const Grey drawn = decoded_sixels(bytes, scratch.dir);
        ASSERT_GT(drawn.width, 0) << "no sixels decoded from " << bytes.substr(0, 200);
        const std::string raster =
            "\"1;1;" + std::to_string(drawn.width) + ";" + std::to_string(drawn.height);
        EXPECT_NE(bytes.find(raster), std::string::npos) << "no " << raster;
        EXPECT_LE(drawn.width, 100 * c.cell_width);
        EXPECT_LE(drawn.height, (40 - 2) * c.cell_height);
        EXPECT_TRUE(drawn.width > 100 * c.cell_width * 9 / 10 ||
                    drawn.height > 38 * c.cell_height * 9 / 10)
            << size_of(drawn) << ": neither the window's width nor its height filled";
        expect_like_preview(drawn, scratch.dir / "look.png");
    }
}

TEST(ShowPictures, TheKittyPayloadDecodedIsThePreviewAtItsScale) {
    const Drawn cases[] = {
        {"a roll in kitty, its own pixels", "xterm-kitty", "1", roll, 1000, 800, 10, 20},
        {"a sheet, kitty named, cells of no size given", "xterm-256color", "kitty", sheet, 0, 0, 10,
         20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch(Env{{"QLPRINT_SHOW", c.show}});
        const std::string bytes = drawn_bytes(scratch, c);
        ASSERT_FALSE(bytes.empty());
        std::string header;
        const Grey drawn = decoded_kitty(bytes, scratch.dir, header);
        ASSERT_GT(drawn.width, 0) << "no kitty picture decoded: " << header;
        EXPECT_LE(drawn.width, 100 * c.cell_width) << header;
        EXPECT_LE(drawn.height, (40 - 2) * c.cell_height) << header;
        EXPECT_LE(kitty_key(header, "c"), 100) << header;
        EXPECT_LE(kitty_key(header, "r"), 40 - 2) << header;
        expect_like_preview(drawn, scratch.dir / "look.png");
    }
}

// The test plays a terminal that answers only what the table says: each
// reply sent once, when its question has come. Ends with the exit.
int answer_as_terminal(Session* s, const Env& replies) {
    std::vector<bool> sent(replies.size());
    auto unanswered = [&](std::size_t i) {
        return !sent[i] && received(s).find(replies[i].first) != std::string::npos;
    };
    for (;;) {
        if (!wait_until(s, [&](Session* session) {
                for (std::size_t i = 0; i < replies.size(); ++i)
                    if (unanswered(i)) return true;
                return has_exited(session);
            }))
            break;
        bool any = false;
        for (std::size_t i = 0; i < replies.size(); ++i)
            if (unanswered(i)) {
                send(s, replies[i].second);
                sent[i] = any = true;
            }
        if (!any) break;
    }
    return exit_code(s);
}

TEST(ShowPictures, TheKindIsWhatTheTerminalsAnswersSay) {
    const std::string attributes = "\x1b[c", window_pixels = "\x1b[14t";
    const struct {
        const char* what;
        int pixel_width, pixel_height;
        Env replies;
        int sixel_width; // the widest picture for the cells; 0: character cells
    } cases[] = {
        {"sixels said, pixels in the window", 1000, 800, {{attributes, "\x1b[?62;4;22c"}}, 1000},
        {"sixels said, pixels asked",
         0,
         0,
         {{attributes, "\x1b[?62;4;22c"}, {window_pixels, "\x1b[4;640;800t"}},
         800},
        {"no sixels said", 1000, 800, {{attributes, "\x1b[?62;22c"}}, 0},
        {"sixels said, pixels asked and not answered", 0, 0, {{attributes, "\x1b[?62;4;22c"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch(Env{{"QLPRINT_SHOW", "1"}});
        scratch.options.args = {"name.fil"};
        scratch.options.pixel_width = c.pixel_width;
        scratch.options.pixel_height = c.pixel_height;
        scratch.options.answer_queries = false;
        SessionPtr s{start_session(scratch.options)};
        ASSERT_TRUE(s);
        ASSERT_EQ(answer_as_terminal(s.get(), c.replies), 0) << screen_text(s.get());
        const std::string bytes = received(s.get());
        EXPECT_NE(bytes.find(attributes), std::string::npos) << "the device attributes asked";
        EXPECT_EQ(bytes.find(window_pixels) != std::string::npos, c.pixel_width == 0)
            << "the window's pixels asked where the window does not give them";
        const Grey drawn = decoded_sixels(bytes, scratch.dir);
        if (c.sixel_width) {
            EXPECT_GT(drawn.width, c.sixel_width * 9 / 10) << size_of(drawn);
            EXPECT_LE(drawn.width, c.sixel_width) << size_of(drawn);
        } else {
            EXPECT_EQ(bytes.find("\x1bP"), std::string::npos) << "a DCS string";
            EXPECT_NE(bytes.find("\xE2\x96"), std::string::npos) << "no block drawn";
        }
    }
}

// A program of the test's own in a process group of its own, its output
// on /dev/null; `keep_fd` stays open in it as descriptor 3.
pid_t start_group(const std::vector<std::string>& argv, int keep_fd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    if (keep_fd >= 0) dup2(keep_fd, 3);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        dup2(null, fd);
    exec_argv(argv, true);
}

// Ends the process group: SIGTERM (an X server takes its lock file
// away), then SIGKILL where it is still there after 5 s.
void end_group(pid_t pid) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    for (int tick = 0; tick < 500; ++tick) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        poll(nullptr, 0, 10);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

struct Group {
    pid_t pid = -1;
    ~Group() { end_group(pid); }
};

// The dark pixels (below 100) in a part of the box at left, top, given in
// fractions of its width and height.
int dark_in(const Grey& shot, int left, int top, int width, int height, double x0, double y0,
            double x1, double y1) {
    int dark = 0;
    for (int y = top + static_cast<int>(y0 * height); y < top + static_cast<int>(y1 * height); ++y)
        for (int x = left + static_cast<int>(x0 * width); x < left + static_cast<int>(x1 * width);
             ++x)
            dark += shot.at(x, y) < 100;
    return dark;
}

TEST(ShowPictures, AnXtermShowsTheSheetInSixels) {
    Scratch scratch;
    int display_pipe[2];
    ASSERT_EQ(pipe(display_pipe), 0);
    Group server;
    server.pid =
        start_group({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                    display_pipe[1]);
    close(display_pipe[1]);
    std::string number;
    struct pollfd ready = {display_pipe[0], POLLIN, 0};
    for (char c;
         poll(&ready, 1, patience_ms) == 1 && read(display_pipe[0], &c, 1) == 1 && c != '\n';)
        number += c;
    close(display_pipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
    const std::string display = ":" + number, dir = scratch.dir.string();

    // qlprint's pid where the test can see it go: the shell execs it.
    const std::string command =
        "cd " + dir + " && echo $$ >pid && exec env -i PATH=\"$PATH\" TERM=\"$TERM\" HOME=" + dir +
        "/home XDG_CONFIG_HOME=" + dir + "/home/.config XDG_CACHE_HOME=" + dir +
        "/home/.cache QLPRINT_SHOW=1 " + QLPRINT_BIN + " name.fil +st 5160 2>err";
    Group xterm;
    xterm.pid = start_group({"xterm", "-display", display, "-ti", "vt340", "-bg", "black", "-fg",
                             "white", "+bc", "-geometry", "100x40+0+0", "-e", "sh", "-c", command});

    // The sheet: rows with more white than a line of text has, the same in
    // two screenshots running.
    const std::string shot = dir + "/shot.png";
    Grey screen;
    int left = 0, top = 0, width = 0, height = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (std::string last; width == 0 && std::chrono::steady_clock::now() < give_up;
         last = screen.pixels) {
        poll(nullptr, 0, 100);
        if (std::system(("xwd -root -silent -display " + display + " | convert xwd:- '" + shot +
                         "' 2>/dev/null")
                            .c_str()) != 0)
            break;
        screen = read_grey(shot);
        int bottom = -1, right = -1;
        left = screen.width, top = screen.height;
        for (int y = 0; y < screen.height; ++y) {
            int white = 0, first = -1, end = -1;
            for (int x = 0; x < screen.width; ++x)
                if (screen.at(x, y) > 240) {
                    ++white;
                    if (first < 0) first = x;
                    end = x;
                }
            if (white < 200) continue;
            top = std::min(top, y), bottom = y;
            left = std::min(left, first), right = std::max(right, end);
        }
        if (bottom > top + 200 && screen.pixels == last)
            width = right - left + 1, height = bottom - top + 1;
    }
    scratch.keep = true;
    ASSERT_GT(width, 0) << "no sheet in the screenshot " << shot << "; qlprint said "
                        << file_contents(scratch.dir / "err");

    // A letter sheet, 8.5 x 11, mostly paper; the address in the first
    // label's left half, nothing in the second label's middle.
    EXPECT_NEAR(width * 11.0 / (height * 8.5), 1.0, 0.1)
        << width << " x " << height << " in " << shot;
    EXPECT_GT(dark_in(screen, left, top, width, height, 0.04, 0.05, 0.2, 0.13), 100)
        << "no address in the first label: " << shot;
    EXPECT_LT(dark_in(screen, left, top, width, height, 0.4, 0.06, 0.6, 0.12), 5)
        << "ink in the second label: " << shot;
    EXPECT_LT(dark_in(screen, left, top, width, height, 0.0, 0.0, 1.0, 1.0), width * height / 10)
        << shot;

    // Then the windows go, and qlprint with its terminal.
    const pid_t qlprint = std::atoi(file_contents(scratch.dir / "pid").c_str());
    end_group(xterm.pid);
    xterm.pid = -1;
    end_group(server.pid);
    server.pid = -1;
    for (int tick = 0; tick < patience_ms / 10 && qlprint > 0 && kill(qlprint, 0) == 0; ++tick)
        poll(nullptr, 0, 10);
    EXPECT_FALSE(qlprint > 0 && kill(qlprint, 0) == 0) << "qlprint still runs";
    EXPECT_FALSE(fs::exists("/tmp/.X" + number + "-lock"));
    scratch.keep = testing::Test::HasFailure();
}

} // namespace
