// The terminal's modes: the user's, as found at start and given back on
// every road out, and the program's raw mode. What the signal handlers call
// here (entering raw mode, the restore) is async-signal-safe.
#pragma once

#include <csignal>

#include "terminal/profile.h"

// Whether the terminal shows the cursor now: the restore then leaves its
// cursor_show off. The frames set it, and so does the restore.
extern volatile sig_atomic_t terminal_cursor_shown;

// Reads the user's modes and makes the raw ones from them; keeps `profile`
// for what enters raw mode and what gives the terminal back, and builds the
// restore without a reported cursor style. False when the modes cannot be
// read.
bool prepare_raw_mode(const TerminalProfile& profile);

// Builds the restore again with the cursor style the terminal reported
// (its DECSCUSR number); no signal handler sees it half written.
void set_reported_cursor_style(int style);

// Raw mode, then the profile's enter string: keypad mode on, autowrap off.
// Async-signal-safe.
void enter_raw_mode();

// The restore string, then the user's modes. Async-signal-safe: only
// write(2) and tcsetattr(3).
void restore_terminal();
