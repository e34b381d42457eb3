/*
 * Runs the program without a terminal: keys come from a queue, time is a counter, and what would
 * reach the screen is recorded in memory_backend. use_memory_backend must come before the keys are
 * fed, since it empties the queue and the record. Endings of the program are thrown as exceptions,
 * so the caller regains control.
 */
#include "screen/memory_backend.h"

#include <csignal>

#include "screen/backend.h"

MemoryBackend memory_backend;

namespace {

void memory_present() {
    memory_backend.frames.push_back(console);
}

std::string memory_read_key() {
    if (memory_backend.keys.empty()) return "";
    std::string key = memory_backend.keys.front();
    memory_backend.keys.pop_front();
    return key;
}

bool memory_wait_for_input() {
    // Tested before the queue, so a hang-up is reported even while keys remain.
    if (memory_backend.hung_up) return false;
    // Nothing will ever arrive: leave the loop that waits, or it never ends.
    if (memory_backend.keys.empty()) throw ScriptEnded{};
    return true;
}

void memory_beep() {
    ++memory_backend.bells;
}

std::int64_t memory_now_us() {
    return memory_backend.clock_us;
}

void memory_sleep_until_us(std::int64_t deadline) {
    std::int64_t delay = deadline - memory_backend.clock_us;
    // A deadline already past is recorded as a delay of 0 and leaves the clock alone. With the
    // clock at 1,000,000, a deadline of 1,300,000 records 300,000.
    if (delay < 0) delay = 0;
    memory_backend.delays.push_back(delay);
    memory_backend.clock_us += delay;
}

void memory_release_terminal() {
    // The frame count dates the event: 3 means it came after three frames.
    memory_backend.releases.push_back(memory_backend.frames.size());
}

void memory_reclaim_terminal(bool keep_screen) {
    memory_backend.reclaims.push_back(memory_backend.frames.size());
    memory_backend.kept_screens.push_back(keep_screen);
}

void memory_forget_screen() {
    memory_backend.forgotten_screens.push_back(memory_backend.frames.size());
}

[[noreturn]] void memory_exit_program(int status) {
    throw ProgramExit{status};
}

[[noreturn]] void memory_hang_up() {
    throw ProgramExit{128 + SIGHUP};
}

const Backend memory = {
    .present = memory_present,
    .read_key = memory_read_key,
    .wait_for_input = memory_wait_for_input,
    .beep = memory_beep,
    .now_us = memory_now_us,
    .sleep_until_us = memory_sleep_until_us,
    .release_terminal = memory_release_terminal,
    .reclaim_terminal = memory_reclaim_terminal,
    .forget_screen = memory_forget_screen,
    .exit_program = memory_exit_program,
    .hang_up = memory_hang_up,
};

} // namespace

void use_memory_backend() {
    reset_console();
    memory_backend = MemoryBackend{};
    memory_backend.clock_us = 1'000'000;
    backend = &memory;
}

void feed_keys(const std::vector<std::string>& keys) {
    for (const std::string& k : keys)
        memory_backend.keys.push_back(k);
}

void feed_text(std::string_view text) {
    // Each byte becomes a key of its own, so an extended key, NUL plus scan code, must go through
    // feed_keys to stay whole.
    for (char c : text)
        memory_backend.keys.push_back(std::string(1, c));
}
