/*
 * Writes to the terminal until all bytes are out or a write fails, and compares its size with the
 * screen's.
 */
#include "terminal/tty.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

#include "screen/console.h"

volatile sig_atomic_t terminal_hung_up = 0;

void write_all(const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(tty_out, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EIO) terminal_hung_up = 1;
            return; // the terminal is gone: nothing more to show
        }
        // A write may take only part of the bytes; the next turn sends the remainder.
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void write_all(std::string_view bytes) {
    write_all(bytes.data(), bytes.size());
}

bool terminal_fits(int* rows, int* columns) {
    winsize ws;
    if (ioctl(tty_out, TIOCGWINSZ, &ws) < 0) return false;
    // Stored even when too small, so that start_terminal can name the size in its refusal.
    if (rows) *rows = ws.ws_row;
    if (columns) *columns = ws.ws_col;
    return ws.ws_row >= screen_rows && ws.ws_col >= screen_columns;
}
