// The fixed screens around the address entry: the title with the key-help
// line, and the closing screen that ends the program.
#pragma once

#include <string>

// The title on row 2 and the key-help line across all of row 25, in bright
// white on red. Leaves those colours current and the cursor in the pending
// wrap of row 25; nothing scrolls.
void show_title_screen();

// Writes `text` centred on `row` (rounded to the nearest integer) in the
// current colours. A text of 79 or more characters, or a row off the
// screen, raises error 5.
void print_centered(float& row, std::string& text);

// The blinking banner, the thank-you note and the contact block; then the
// program ends with `exit_status` (0 unless something failed), the screen
// left as drawn, without a key wait.
[[noreturn]] void show_closing_screen(int exit_status = 0);
