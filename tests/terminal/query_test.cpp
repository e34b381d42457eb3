#include "terminal/query.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Long enough never to run out while a busy machine runs the "terminal";
// the wait ends at the device attributes long before.
constexpr int answer_timeout_ms = 10'000;

// A pseudo-terminal whose slave side is the program's, in raw mode, and
// whose master side a thread plays as the terminal.
struct Pty {
    int master = -1, slave = -1;
    Pty() {
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios t;
        EXPECT_EQ(tcgetattr(slave, &t), 0);
        cfmakeraw(&t);
        EXPECT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
};

// Whether the reader on slave has read all that was written to the master
// side, looked at until timeout_ms.
bool all_read(int slave, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // poll(2) hands the kernel's bytes on their way over to the slave's
        // input queue, so that the count after it has them.
        pollfd p{slave, POLLIN, 0};
        poll(&p, 1, 0);
        int unread = 0;
        if (ioctl(slave, FIONREAD, &unread) != 0) return false;
        if (unread == 0) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Reads the questions off the master side until the device-attributes one
// (or none comes while an answer would be waited for: the questions went
// wrong), then writes the pieces one by one, each once the reader on slave
// has read the one before, so that each comes in a read of its own.
std::thread play_terminal(int master, int slave, std::string& asked,
                          std::vector<std::string> pieces) {
    return std::thread([master, slave, &asked, pieces = std::move(pieces)] {
        while (!asked.ends_with("\x1b[c")) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, answer_timeout_ms) <= 0) return;
            char buffer[64];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return;
            asked.append(buffer, static_cast<std::size_t>(n));
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // A reader that stopped reading gets no more.
            if (i > 0 && !all_read(slave, answer_timeout_ms)) return;
            ASSERT_EQ(write(master, pieces[i].data(), pieces[i].size()),
                      static_cast<ssize_t>(pieces[i].size()));
        }
    });
}

TEST(Query, TheTerminalAnswers) {
    const std::string both = "\x1b[14t\x1b[c"; // the questions when the pixels are asked
    const struct Case {
        const char* name;
        bool window_pixels;
        std::vector<std::string> pieces; // what the terminal sends
        std::string asked;
        bool sixels;
        int width, height;
    } cases[] = {
        {"sixels and a size", true, {"\x1b[4;768;1024t\x1b[?62;4;22c"}, both, true, 1024, 768},
        {"no sixels, no size told", true, {"\x1b[?64;1;22c"}, both, false, 0, 0},
        {"a size of nought is none", true, {"\x1b[4;0;0t\x1b[?1;2c"}, both, false, 0, 0},
        {"only the attributes asked", false, {"\x1b[?62;4c"}, "\x1b[c", true, 0, 0},
        {"keys are dropped", true, {"ab\x1b[A", "\x1b", "[4;6;8tq\x1b[?4c"}, both, true, 8, 6},
        {"in pieces", true, {"\x1b[4;7", "68;1", "024t\x1b", "[?6", "2;4c"}, both, true, 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        std::string asked;
        std::thread terminal = play_terminal(pty.master, pty.slave, asked, c.pieces);
        const TerminalAnswers a = ask_terminal(pty.slave, c.window_pixels, answer_timeout_ms);
        terminal.join();
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(a.answered);
        EXPECT_EQ(a.sixels, c.sixels);
        EXPECT_EQ(a.window_pixel_width, c.width);
        EXPECT_EQ(a.window_pixel_height, c.height);
    }
}

TEST(Query, NoAnswerInTimeIsNotAnswered) {
    Pty pty;
    std::string asked;
    // The size comes, the attributes never do.
    std::thread terminal = play_terminal(pty.master, pty.slave, asked, {"\x1b[4;600;800t"});
    const TerminalAnswers a = ask_terminal(pty.slave, true, 50);
    terminal.join();
    EXPECT_EQ(asked, "\x1b[14t\x1b[c");
    EXPECT_FALSE(a.answered);
    EXPECT_FALSE(a.sixels);
}

} // namespace
