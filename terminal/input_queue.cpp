#include "terminal/input_queue.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "terminal/raw_mode.h"
#include "terminal/replies.h"
#include "terminal/sequences.h"
#include "terminal/signals.h"
#include "terminal/tty.h"

namespace {

// The longest the start waits for the terminal to report its cursor style.
constexpr std::int64_t answer_wait_us = 200'000;

// A place in the queued input where the bytes after it came later than the
// Esc time: those before it are decoded without them, as they would have
// been had they not been held.
struct Pause {
    std::size_t at;
    std::int64_t arrived_us; // when the bytes after it came
};

struct InputQueue {
    KeyTable keys;
    std::string input;          // bytes read but not yet decoded
    std::int64_t input_time_us; // when the oldest of them arrived
    std::int64_t last_input_us; // when the newest of them arrived
    std::vector<Pause> pauses;  // in order
    // Until the terminal has answered the start's device-attributes query,
    // bytes read land here first so that its answers are taken out of them;
    // what stays is the start of what may be an answer, and when it came.
    bool answers_outstanding;
    std::string replies;
    std::int64_t replies_time_us;
};

InputQueue queue;

void queue_input(std::string_view bytes, std::int64_t arrived_us) {
    if (bytes.empty()) return;
    // The Esc time runs from the arrival of the oldest byte queued.
    if (queue.input.empty())
        queue.input_time_us = arrived_us;
    else if (arrived_us - queue.last_input_us >= esc_timeout_us)
        queue.pauses.push_back({queue.input.size(), arrived_us});
    queue.last_input_us = arrived_us;
    queue.input.append(bytes);
}

// Takes the first `used` bytes of the queued input; after a pause the Esc
// time runs from when the bytes after it came.
void take_input(std::size_t used) {
    queue.input.erase(0, used);
    for (Pause& p : queue.pauses)
        p.at -= used;
    while (!queue.pauses.empty() && queue.pauses.front().at == 0) {
        queue.input_time_us = queue.pauses.front().arrived_us;
        queue.pauses.erase(queue.pauses.begin());
    }
}

// Takes the terminal's answers out of what has come; the start of an answer
// waits in queue.replies for the rest.
void sort_replies(std::size_t new_bytes, std::int64_t now) {
    Replies r = take_replies(queue.replies);
    if (r.cursor_style >= 0) set_reported_cursor_style(r.cursor_style);
    if (r.device_attributes) queue.answers_outstanding = false; // the last answer sent
    queue_input(r.rest, queue.replies_time_us);
    if (!queue.answers_outstanding) {
        queue_input(r.unfinished, queue.replies_time_us);
        r.unfinished.clear();
    }
    if (r.unfinished.size() <= new_bytes) queue.replies_time_us = now;
    queue.replies = std::move(r.unfinished);
}

void take_bytes(std::string_view bytes) {
    const std::int64_t now = monotonic_us();
    if (!queue.answers_outstanding) {
        queue_input(bytes, now);
        return;
    }
    if (queue.replies.empty()) queue.replies_time_us = now;
    queue.replies.append(bytes);
    sort_replies(bytes.size(), now);
}

// The start of an answer that has not gone on within the Esc time is no
// answer (a lone Esc key, most likely): it goes on as keys.
void release_stale_replies() {
    if (queue.replies.empty() || monotonic_us() - queue.replies_time_us < esc_timeout_us) return;
    queue_input(queue.replies, queue.replies_time_us);
    queue.replies.clear();
}

// Milliseconds until the Esc time of queued bytes is up; -1 nothing queued,
// or keys are held: no time runs out for them meanwhile.
int esc_wait_ms(bool keys_held) {
    if (keys_held) return -1;
    std::int64_t since = -1;
    if (!queue.input.empty()) since = queue.input_time_us;
    if (!queue.replies.empty() && (since < 0 || queue.replies_time_us < since))
        since = queue.replies_time_us;
    if (since < 0) return -1;
    const std::int64_t left = esc_timeout_us - (monotonic_us() - since);
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

} // namespace

std::int64_t monotonic_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000 + ts.tv_nsec / 1000;
}

void start_input(KeyTable keys) {
    queue.keys = std::move(keys);
}

// The device-attributes query follows the cursor-style one: every VT
// terminal answers it, so its answer ends the wait.
void ask_cursor_style() {
    queue.answers_outstanding = true;
    write_all(std::string(query_cursor_style) + std::string(query_device_attributes));
    const std::int64_t deadline = monotonic_us() + answer_wait_us;
    while (queue.answers_outstanding && !terminal_hung_up) {
        const std::int64_t left = deadline - monotonic_us();
        if (left <= 0) return;
        pollfd fd{tty_in, POLLIN, 0};
        int n = ::poll(&fd, 1, static_cast<int>((left + 999) / 1000));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || fd.revents & (POLLHUP | POLLERR | POLLNVAL)) return;
        if (read_terminal_input() == 0) return; // end of file: the wait for input will see it
    }
}

std::size_t read_terminal_input() {
    char buffer[4096];
    std::size_t total = 0;
    for (;;) {
        ssize_t n = ::read(tty_in, buffer, sizeof buffer);
        if (n > 0) {
            take_bytes({buffer, static_cast<std::size_t>(n)});
            total += static_cast<std::size_t>(n);
            if (n < static_cast<ssize_t>(sizeof buffer)) return total;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && errno == EIO) terminal_hung_up = 1;
            return total;
        }
    }
}

std::string next_queued_key() {
    release_stale_replies();
    while (!queue.input.empty()) {
        std::string_view bytes = queue.input;
        std::int64_t age = monotonic_us() - queue.input_time_us;
        if (!queue.pauses.empty()) {
            // Nothing came within the Esc time after these: they stand alone.
            bytes = bytes.substr(0, queue.pauses.front().at);
            age = std::max(age, esc_timeout_us);
        }
        DecodedKey d = decode_key(queue.keys, bytes, age);
        if (d.used == 0) return ""; // the start of a sequence, still young
        take_input(d.used);
        if (d.suspend) stop_by_key();
        if (!d.key.empty()) return d.key;
    }
    return "";
}

bool wait_for_terminal_input(bool keys_held) {
    if (terminal_hung_up) return false;
    pollfd fds[2] = {{tty_in, POLLIN, 0}, {wake_pipe_fd(), POLLIN, 0}};
    int n = ::poll(fds, 2, esc_wait_ms(keys_held));
    if (n < 0 && errno != EINTR) terminal_hung_up = 1; // the terminal cannot be waited on
    if (n <= 0) return !terminal_hung_up;
    if (fds[1].revents & POLLIN) drain_wake_pipe();
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
        terminal_hung_up = 1;
    else if (fds[0].revents & POLLIN && read_terminal_input() == 0)
        terminal_hung_up = 1; // readable with nothing to read: end of file
    return !terminal_hung_up;
}

void drop_queued_input() {
    queue.input.clear();
    queue.pauses.clear();
    queue.replies.clear();
}
