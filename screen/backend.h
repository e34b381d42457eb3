// The one seam between the console model and the outside world. The
// terminal backend shows the model on a real terminal; the in-memory
// backend serves tests.
#pragma once

#include <cstdint>
#include <string>

struct Backend {
    // Sends the model (console.screen and console.state) to the screen.
    void (*present)();
    // Removes and returns the next whole key, or "" when none is there.
    std::string (*poll_key)();
    // present(), then blocks until input may be there.
    void (*wait_for_input)();
    void (*beep)();
    // Monotonic time in microseconds, and a sleep to such a deadline.
    std::int64_t (*now_us)();
    void (*sleep_until_us)(std::int64_t deadline);
    // Leaves the program with this status, the terminal restored.
    [[noreturn]] void (*exit_program)(int status);
};

// The backend in force; the in-memory one until the terminal is set up.
extern const Backend* backend;
