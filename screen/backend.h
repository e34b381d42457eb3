// The one seam between the console model and the outside world. The
// terminal backend shows the model on a real terminal; the in-memory
// backend serves tests. The console presents the frame before it waits or
// exits, so no backend has to.
#pragma once

#include <cstdint>
#include <string>

struct Backend {
    // Sends the model (console.screen and console.state) to the screen.
    void (*present)();
    // Removes and returns the next whole key, or "" when none is there.
    std::string (*read_key)();
    // Blocks until input may be there; false when the terminal has hung up.
    bool (*wait_for_input)();
    void (*beep)();
    // Monotonic time in microseconds, and a sleep to such a deadline.
    std::int64_t (*now_us)();
    void (*sleep_until_us)(std::int64_t deadline);
    // Gives the terminal to a command, as the user had it: the user's modes
    // and cursor, shown. The console presents its frame first.
    void (*release_terminal)();
    // Takes it back after the command: the program's modes again, and the
    // next frame sent whole, since the command may have written anything;
    // with `keep_screen`, what the command wrote stays, and the next frames
    // send only what the model changes from the frame before the command.
    void (*reclaim_terminal)(bool keep_screen);
    // What the terminal shows is no longer known (a command's words were
    // kept on it): it is cleared, and the next frame is sent whole.
    void (*forget_screen)();
    // Leaves the program with this status, the terminal restored. Never
    // returns (the attribute cannot be put on a pointer).
    void (*exit_program)(int status);
    // Leaves the program as SIGHUP ends it: the terminal is gone. Never
    // returns.
    void (*hang_up)();
};

// The backend in force: set by start_terminal() or use_memory_backend().
extern const Backend* backend;
