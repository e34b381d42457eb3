// The keyboard as the program's key loops read it.
#pragma once

#include <string>

// Never waits: the next whole key, or "" when none is there. Ctrl+C is the
// Break and ends the program.
std::string poll_key();

// Waits for a key and returns it whole. Ctrl+C is the Break.
std::string next_key();

// As next_key, but Ctrl+C is key 3, for line input, which ends the program
// its own way.
std::string next_key_raw();

// Waits for a key and returns its first character: an extended key gives
// NUL alone, its scan code dropped.
char wait_key();

// Presents the frame, then blocks until a key may be there; call it between
// the poll_key calls of every loop that waits for a key. A terminal that has
// hung up ends the program.
void wait_for_input();
