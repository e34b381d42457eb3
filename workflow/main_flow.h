// The whole run of qlabels: the address entry, the confirmation, the label
// count, the job file name.fil, the font, the print command and the closing
// screen, with the one error handler that every step reports to.
#pragma once

#include <string>
#include <vector>

// Runs the program from the blue screen to the closing screen; never
// returns. A file or drive error restarts it from the top.
[[noreturn]] void main_flow();

// The count prompt's reading: one item taken from a line (leading blanks,
// tabs and line feeds skipped; a quoted item up to the next quote, else up
// to the first comma with trailing blanks removed). False when anything
// but blanks follows the item, so the line is to be typed again.
bool take_count_item(const std::string& line, std::string& item);

// Writes `count` labels of the three address lines to the open job file,
// each block followed by the fixed line "\v+.09i".
void write_labels(const std::vector<std::string>& lines, int count);
