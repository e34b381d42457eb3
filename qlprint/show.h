// The labels in the terminal before the paper: the terminal found and
// asked what it draws, the first page drawn on standard output, and the
// one question before the printer, read from the terminal itself (so a
// merge from standard input still works). Nothing of it is written where
// standard output is no terminal.
#pragma once

#include <string>

#include "qlprint/render/terminal_page.h"

// The terminal the page is shown on; shown is false where it is not, and
// why is then in note: a line said, but none to wait for Enter after, as
// the run is otherwise the one without --show.
struct ShowTerminal {
    bool shown = false;
    std::string note;
    TerminalScreen screen; // the room below what the run says before the page
    int window_rows = 0;
};

// The terminal for kind (automatic or a kind named; not off), term being
// TERM. It is asked, with a short wait, whether it takes sixels and, where
// its size in pixels is not known otherwise, that size.
ShowTerminal find_show_terminal(ShowKind kind, const char* term);

// Draws picture on standard output, below told_lines lines that the run
// has written since the terminal was found; rows are left for the
// question. False when the terminal would not take it.
bool show_picture(const ShowTerminal& terminal, const PagePicture& picture, int told_lines);

enum class Answer { print, not_printed, hung_up };

// Asks "Enter prints on QUEUE, Esc does not" and reads one key in raw
// mode: Enter prints; Esc or n does not. Ctrl+C ends the run as an
// interrupt does. Keys typed before the question do not answer it.
Answer ask_to_print(const std::string& queue);

// "press any key to go on", and one key.
void wait_for_key();
