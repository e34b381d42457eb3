/*
 * Reads cells by row and column counted from 1 and turns them into text, looking up a cell's first
 * byte as a glyph and its second as an attribute in the caller's legend.
 */
#include "screen/snapshot.h"

#include "screen/cp437.h"

std::string row_text(int row, const ScreenMemory& screen) {
    std::string line;
    int last = screen_columns;
    // Stops at 0 for a row of blanks and zeros, which gives an empty string; blanks between glyphs
    // stay.
    while (last > 0 &&
           (screen_cell(screen, row, last)[0] == ' ' || screen_cell(screen, row, last)[0] == 0))
        --last;
    for (int c = 1; c <= last; ++c)
        line += cp437_utf8[screen_cell(screen, row, c)[0]];
    return line;
}

std::string screen_text(const ScreenMemory& screen) {
    std::string text;
    for (int r = 1; r <= screen_rows; ++r) {
        for (int c = 1; c <= screen_columns; ++c)
            text += cp437_utf8[screen_cell(screen, r, c)[0]];
        text += '\n';
    }
    return text;
}

std::string attribute_layer(const std::map<int, char>& legend, const ScreenMemory& screen) {
    std::string text;
    for (int r = 1; r <= screen_rows; ++r) {
        for (int c = 1; c <= screen_columns; ++c) {
            auto it = legend.find(screen_cell(screen, r, c)[1]);
            text += it == legend.end() ? '?' : it->second;
        }
        text += '\n';
    }
    return text;
}
