// The multi-line field editor: fixed-width lines shown one below the other,
// edited in place with insert and overtype modes.
#pragma once

#include <string>
#include <vector>

// Lets the user edit `lines` (each line's length is its field width and never changes), shown one
// below the other from row current_row at column start_column. Returns when the user leaves the
// last line downwards; Esc raises error 1.
//
// Typed text is code page 437: the printable characters 32 to 126 and the
// letters and symbols 128 to 254 (ü arrives, is stored and shows as 129).
// A character that code page 437 lacks (scan_no_code) rings the bell.
//
// insert_mode: on entry any value but 0 is a fresh start: every line becomes blanks at once, and
// the caller shows empty fields. 0 keeps the lines as they are, leading blanks included. 1 is
// insert mode, anything else overtype. The Insert key writes the new mode into it at once.
// On return current_row is the row below the last line and the cursor stands there at
// start_column. On Esc the lines keep their changes and current_row is the current line's row.
void edit_lines(std::vector<std::string>& lines, int& current_row, const int& start_column,
                int& insert_mode);
