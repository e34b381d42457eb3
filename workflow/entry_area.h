// The address entry area: the blue screen, the black-on-cyan block and the
// three labels, and where the address lines stand in it.
#pragma once

#include <string>
#include <vector>

constexpr int address_first_row = 10;    // the row of line 1, the name
constexpr int address_start_column = 35; // the first column of every line
constexpr int address_widths[] = {25, 25, 30};

// Draws the area and leaves the colours of the area (0 on 3) current.
void draw_entry_area();

// The address lines as the flow starts them: NUL characters, each line its
// field's width.
std::vector<std::string> empty_address_lines();
