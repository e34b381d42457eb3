// The screen as text, for tests and for looking at.
#pragma once

#include <map>
#include <string>

#include "screen/console.h"

// 25 lines, each the row's 80 glyphs as UTF-8, ended by '\n'. Code 0 shows
// as a blank, like code 32.
std::string screen_text(const ScreenMemory& screen = console.screen);

// 25 lines of 80 characters, one per cell: the legend's character for the
// cell's attribute, '?' for an attribute not in the legend.
std::string attribute_layer(const std::map<int, char>& legend,
                            const ScreenMemory& screen = console.screen);

// One row's glyphs as UTF-8, trailing blanks removed.
std::string row_text(int row, const ScreenMemory& screen = console.screen);
