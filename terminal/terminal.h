// The terminal backend: shows the console model on the real terminal and
// reads its keys. It wires the device (tty), its modes (raw_mode), the
// signal handlers (signals), the input (input_queue) and what is drawn
// (display) into the backend's functions.
#pragma once

// Checks that input and output are a terminal of at least 80 x 25 whose
// TERM terminfo knows and that can address the cursor (else one line on
// stderr and exit status 1, nothing drawn); arms the signal handlers, enters
// raw mode, asks the terminal for the user's cursor style where it takes
// one, clears it once and puts the terminal backend in force.
void start_terminal();
