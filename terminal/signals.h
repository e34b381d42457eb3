// The signal handlers. Every signal that ends the program gives the terminal
// back first and removes a job file cut short; a stop gives the terminal
// back and a continue takes it again; a resize asks for a full repaint. The
// handlers only set the flags below, write to the wake-up pipe and to the
// terminal, and set its modes.
#pragma once

#include <csignal>

// Set by SIGWINCH and by SIGCONT: the next frame repaints the terminal in
// full, and clears them.
extern volatile sig_atomic_t window_resized;
extern volatile sig_atomic_t program_continued;

// A command runs and the terminal is the user's: a stop and a continue leave
// it alone meanwhile.
extern volatile sig_atomic_t command_has_terminal;

// The pipe SIGWINCH and SIGCONT write a byte to, so that a wait for input
// wakes up; false when it cannot be made. Made before the handlers are armed.
bool open_wake_pipe();
// Its read end, which the wait for input polls beside the terminal.
int wake_pipe_fd();
// Reads what the handlers wrote to it.
void drain_wake_pipe();

// Arms the handlers, and a terminate handler that restores the terminal
// before the abort. A signal ignored at start stays ignored.
void install_signal_handlers();

// Ctrl+Z: the program stops as SIGTSTP stops it, unless a command has the
// terminal. The continue takes the terminal back; the next frame repaints it
// whole.
void stop_by_key();

// Leaves the program as SIGHUP ends it, the terminal restored (as far as it
// is still there).
[[noreturn]] void end_by_hang_up();
