// The terminal's input: the bytes read from it, queued with when they came,
// and decoded into keys as the Esc time allows. Until the terminal has
// answered the start's queries, its answers are taken out of them first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/key_decoder.h"

// The monotonic clock in microseconds, which times the input.
std::int64_t monotonic_us();

// The keys the terminal's byte sequences stand for, from its terminfo entry.
void start_input(KeyTable keys);

// Asks the terminal for the user's cursor style, so that the restore sets it
// again, and waits a while for the answers. Keys typed meanwhile stay
// queued; answers that come after the wait are still taken out.
void ask_cursor_style();

// Reads what is there without blocking and queues it; returns the number of
// bytes read. EIO sets terminal_hung_up.
std::size_t read_terminal_input();

// Removes and returns the next whole key from the queue, or "" when none is
// there yet. Ctrl+Z, read on the way, stops the program.
std::string next_queued_key();

// Blocks until the terminal has input, the Esc time of queued bytes is up or
// a signal handler wakes it; what comes is read. `keys_held`: no Esc time
// runs out meanwhile. False when the terminal has hung up: end of file,
// POLLHUP, POLLERR or POLLNVAL on it, or EIO from it. Each is final, so it
// is reported at once and never waited on.
bool wait_for_terminal_input(bool keys_held);

// Drops every byte queued (before a command took the terminal).
void drop_queued_input();
