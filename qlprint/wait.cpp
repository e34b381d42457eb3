/*
 * Turns the setting's text into a mode, weighs that against what the run told, and holds the
 * program until Enter.
 */
#include "qlprint/wait.h"

#include <cerrno>
#include <cstring>
#include <termios.h>
#include <unistd.h>

WaitMode wait_mode(const char* value) {
    if (value && std::strcmp(value, "errors") == 0) return WaitMode::errors;
    if (value && std::strcmp(value, "never") == 0) return WaitMode::never;
    return WaitMode::messages;
}

bool is_wait_mode(const char* value) {
    return !value || !*value || std::strcmp(value, "messages") == 0 ||
           std::strcmp(value, "errors") == 0 || std::strcmp(value, "never") == 0;
}

bool should_wait(WaitMode mode, const Told& told) {
    switch (mode) {
    case WaitMode::messages: return told.anything;
    case WaitMode::errors: return told.errors;
    case WaitMode::never: return false;
    }
    return false;
}

void wait_for_enter(int input_fd, std::FILE* err) {
    // Flushed before the question is printed, so an Enter given in answer is not thrown away.
    tcflush(input_fd, TCIFLUSH);
    std::fputs("qlprint: press Enter to go on ", err);
    std::fflush(err);
    // A terminal left in raw mode sends CR for Enter.
    for (char c = 0;;) {
        const ssize_t n = read(input_fd, &c, 1);
        // A signal only interrupts the read, so it is tried again; end of input or another error
        // ends the wait.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n' || c == '\r') break;
    }
}
