// Asking the terminal about itself once, synchronously, for a program that
// runs no input loop of its own (qlprint). Needs nothing of the terminal
// layer but replies and sequences, so that such a program links these alone.
#pragma once

#include <string_view>

// What the terminal said of itself.
struct TerminalAnswers {
    bool answered = false;                               // the device attributes came back in time
    bool sixels = false;                                 // attribute 4 was among them
    int window_pixel_width = 0, window_pixel_height = 0; // 0: not told
};

// Writes the questions to fd: the window's size in pixels where
// window_pixels, then the device attributes, which every terminal answers
// last and so ends the wait; reads the answers for at most timeout_ms.
// fd must already be in a mode that passes bytes at once and does not echo
// them (the caller's raw mode). Bytes that are no answer (keys typed
// meanwhile) are dropped.
TerminalAnswers ask_terminal(int fd, bool window_pixels, int timeout_ms);

// Writes every byte to fd, again after a signal; false on any other
// failure (a terminal gone).
bool write_to(int fd, std::string_view bytes);
