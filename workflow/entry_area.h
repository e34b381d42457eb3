// The address entry screen: the blue screen with the title and the
// key-help line, the exploding black-on-cyan area with the three labels,
// and where the address lines stand in it.
#pragma once

#include <string>
#include <vector>

constexpr int address_first_row = 10;    // the row of line 1, the name
constexpr int address_start_column = 35; // the first column of every line
constexpr int address_widths[] = {25, 25, 30};

// Draws the screen as every pass of the flow starts it and leaves the
// colours of the area (0 on 3) current. The explode presents its steps.
void draw_entry_area();

// The address lines as the flow starts them: NUL characters, each line its
// field's width.
std::vector<std::string> empty_address_lines();
