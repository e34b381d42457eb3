// The in-memory backend: keys come from a script, frames and bells are
// recorded, delays are recorded instead of slept.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"

struct MemoryBackend {
    // Whole keys, NUL plus scan code for extended ones. An empty entry is a
    // moment with no key waiting: read_key returns "" once for it.
    std::deque<std::string> keys;
    std::vector<Console> frames; // one per present()
    int bells;
    std::int64_t clock_us;            // the virtual clock
    std::vector<std::int64_t> delays; // each sleep, in microseconds
    bool hung_up;                     // the next wait for input reports a hang-up
    // Each hand-over of the terminal to a command and back, as the number
    // of frames presented before it.
    std::vector<std::size_t> releases;
    std::vector<std::size_t> reclaims;
    std::vector<bool> kept_screens; // each reclaim's keep_screen
    // Each time what the terminal shows was forgotten, as the number of
    // frames presented before it.
    std::vector<std::size_t> forgotten_screens;
};

extern MemoryBackend memory_backend;

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded {};

// Thrown instead of leaving the process; a hang-up gives 128 + SIGHUP, as
// a shell reports it.
struct ProgramExit {
    int status;
};

// Resets the console and the in-memory backend and puts the latter in force.
void use_memory_backend();

// Appends keys to the script.
void feed_keys(const std::vector<std::string>& keys);
// Appends each character of `text` as a key.
void feed_text(std::string_view text);
