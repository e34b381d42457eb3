#include "terminal/query.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

#include "terminal/replies.h"
#include "terminal/sequences.h"

namespace {

// The sixel graphics attribute of the device-attributes answer.
constexpr int attribute_sixels = 4;

void note(TerminalAnswers& answers, const Replies& r) {
    if (r.window_pixel_width > 0 && r.window_pixel_height > 0) {
        answers.window_pixel_width = r.window_pixel_width;
        answers.window_pixel_height = r.window_pixel_height;
    }
    if (r.device_attributes) {
        answers.answered = true;
        answers.sixels = std::find(r.attributes.begin(), r.attributes.end(), attribute_sixels) !=
                         r.attributes.end();
    }
}

} // namespace

bool write_to(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

TerminalAnswers ask_terminal(int fd, bool window_pixels, int timeout_ms) {
    TerminalAnswers answers;
    std::string questions;
    if (window_pixels) questions += query_window_pixels;
    questions += query_device_attributes;
    if (!write_to(fd, questions)) return answers;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string pending; // the start of an answer, waiting for the rest
    while (!answers.answered) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        // A hang-up may still leave bytes to read; the read then tells the end.
        if (!(p.revents & POLLIN)) break;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break; // end of file, or EIO once the terminal is gone
        pending.append(buffer, static_cast<std::size_t>(n));
        Replies r = take_replies(pending);
        note(answers, r);
        pending = std::move(r.unfinished);
    }
    return answers;
}
