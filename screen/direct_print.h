// Direct cell writer: stores a text in one attribute straight into the
// screen memory, bypassing the console's output path.
#pragma once

#include <string>

// Cell k of `text` goes to the cell k places after (row, column), row after
// row with console.screen.columns as the stride; every byte is a glyph, and
// the low byte of `attribute` is stored with it. The cursor, the colours and
// the scroll of the console stay as they are. Nothing is written back.
void direct_print(const std::string& text, const int& row, const int& column, const int& attribute);
