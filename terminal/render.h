// The frame renderer: turns the console model into the bytes that bring a
// terminal from what it shows now to the model. Pure: it only appends to a
// string; the terminal backend writes it.
#pragma once

#include <cstdint>
#include <string>

#include "screen/console.h"

// How the PC's colours reach the terminal.
enum class ColourForm {
    none, // no colour at all, only blink (terminfo colors below 8)
    ansi, // the terminal's own palette, by ANSI colour number
    pc,   // direct colour: the exact RGB values of the PC's colour adapter
};

// What the terminal can do, as the backend found out at start.
struct TerminalCaps {
    bool bright_sgr;              // ansi form: foregrounds 8-15 as SGR 90-97; else bold plus 30-37
    std::string cursor_underline; // cursor start line 6 or more
    std::string cursor_half;      // start lines 3 to 5
    std::string cursor_block;     // start lines 0 to 2
    // An empty string: the terminal keeps its own shape.
    ColourForm colour = ColourForm::ansi;
    // terminfo bce and ech: an erase fills cells in the current background,
    // so a run of blanks can be sent as ECH n in place of n blanks.
    bool erases_blanks = false;
};

// What the terminal shows now, as far as we know: the front buffer.
struct TerminalView {
    bool valid = false;      // false: the cells are not known; the next frame is sent whole
    Console shown;           // the model as last sent
    int pen = -1;            // the attribute the terminal's SGR state now has, -1 unknown
    int row = 0, column = 0; // where the terminal's cursor now stands (1-based), 0 unknown
    std::string shape;       // the cursor shape string last sent ("" none yet)
};

// Appends to `out` what brings the terminal from `view` to `model`, and
// updates `view`. The terminal must run with autowrap off.
void render_frame(const Console& model, TerminalView& view, const TerminalCaps& caps,
                  std::string& out);

// What a terminal of `rows` x `columns`, smaller than the screen, shows
// meanwhile: cleared, and one line in its own colours at the top left asking
// for the room, clipped to its width.
void render_size_notice(int rows, int columns, std::string& out);

// The model on a terminal of `rows` x `columns` smaller than the screen, at
// the end: the terminal cleared, the model's cells that fit (rows 1 to
// min(rows, 25), columns 1 to min(columns, 80)), the pen reset, and the
// cursor where a shell prompt is to come: at the model's cursor when that
// lies within the terminal, else on the row below the cells drawn (on the
// last row a line feed, which scrolls them up one). The terminal must run
// with autowrap off.
void render_clipped(const Console& model, int rows, int columns, const TerminalCaps& caps,
                    std::string& out);

// Makes the next frame whole (after a resize, or after a command wrote to
// the terminal). A caller that has just cleared the terminal, and so knows
// the cursor is home, sets row and column to 1 after this.
void forget_view(TerminalView& view);

// The SGR sequence that sets a PC attribute: reset, foreground, background,
// blink; on a terminal without colours reset and blink alone.
std::string sgr_sequence(std::uint8_t attribute, const TerminalCaps& caps);

// The shape string for a cursor whose top scan line is `start`.
const std::string& cursor_shape(int start, const TerminalCaps& caps);
