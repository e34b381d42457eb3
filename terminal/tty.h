// The terminal device: its two descriptors, its size, and the writes made to
// it, which the signal handlers make as well.
#pragma once

#include <csignal>
#include <cstddef>
#include <string_view>

inline constexpr int tty_in = 0;
inline constexpr int tty_out = 1;

// End of file, EIO, POLLHUP, POLLERR or POLLNVAL on the terminal: it is gone,
// for good. A write from a signal handler may set it too.
extern volatile sig_atomic_t terminal_hung_up;

// Writes every byte, again after EINTR; stops when the terminal is gone
// (EIO sets terminal_hung_up). Async-signal-safe.
void write_all(const char* bytes, std::size_t length);
void write_all(std::string_view bytes);

// Whether the terminal has room for the 80 x 25 screen (false as well when
// its size cannot be read); its size in `rows` and `columns` where given.
bool terminal_fits(int* rows = nullptr, int* columns = nullptr);
