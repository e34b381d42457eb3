// The first page in the terminal: which kind of picture a terminal takes,
// and the page's pixels turned by libchafa into the bytes that draw it
// there: sixel graphics, the kitty graphics protocol, or character cells
// in colour.
#pragma once

#include <string>
#include <vector>

#include "qlprint/render/label_pages.h"
#include "qlprint/settings/settings.h"

// The terminal the picture is drawn for.
struct TerminalScreen {
    ShowKind kind = ShowKind::symbols;     // sixels, kitty or symbols
    int columns = 80, rows = 22;           // the room for the picture, in cells
    int cell_width = 10, cell_height = 20; // a cell's size in pixels
    // NAME=VALUE, as libchafa's terminal database reads them: TERM,
    // COLORTERM, TERM_PROGRAM and the like.
    std::vector<std::string> environment;
};

// The kind to draw: the one asked for where it is named; else the kitty
// protocol where the environment says the terminal is kitty, sixels where
// the terminal said it takes them (its device attributes) or the
// environment says so, else character cells.
ShowKind picture_kind(ShowKind asked, bool sixels, const std::vector<std::string>& environment);

// The room in pixels that the page is drawn within for screen.
struct PixelRoom {
    int width = 0, height = 0;
};
PixelRoom picture_room(const TerminalScreen& screen);

// The bytes that draw picture at the cursor, as large as the screen's room
// allows with its shape kept; they end with the colours reset and the
// cursor at the start of the line below the picture. rows: how many rows
// the picture took.
struct TerminalPicture {
    std::string bytes;
    int rows = 0;
};
TerminalPicture terminal_page(const PagePicture& picture, const TerminalScreen& screen);
