// Reading one edited line of text after a prompt.
#pragma once

#include <string>

// The longest line that line input takes.
constexpr int line_input_limit = 255;

// Writes `prompt` at the cursor (no fit test), lets the user type and edit
// a line of at most `max_length` characters (255 at most; a key that would
// make it longer sounds the bell) and returns it exactly as typed when
// Enter is pressed. The line is laid out as text output lays it out: past
// column 80 it continues on the next row, and past row 24 the text view
// scrolls. With `line_break_after` a line break follows Enter; otherwise
// the cursor stays behind the last typed character. Ctrl+C is the Break
// and ends the program.
std::string read_line(const std::string& prompt, bool line_break_after,
                      int max_length = line_input_limit);
