// What the terminal shows: the frames sent to it from the console model,
// the bells rung with them, and on a terminal too small for the screen the
// line that asks for room instead.
#pragma once

#include "terminal/render.h"

// The capabilities every frame is drawn with, as found at start.
void start_display(const TerminalCaps& caps);

// The whole terminal cleared, so that nothing old shows beside the 80 x 25
// screen; the next frame is sent whole, from the cursor's home.
void clear_terminal();

// A full repaint: after a resize, a stop, or a command that wrote to the
// terminal. On a terminal too small for the screen, the line that asks for
// room instead, drawn anew at each resize.
void repaint_in_full();

// Sends what the model changed since the last frame, and the bells rung
// meanwhile; after a resize or a continue, the whole terminal first. Nothing
// while the terminal is too small or a command has it.
void present_frame();

// A bell, rung with the next frame.
void ring_bell();

// Smaller than 80 x 25 at the last repaint: the line asking for room shows,
// and keys are read but held, undecoded, until the terminal is large enough
// again.
bool too_small_for_screen();

// The last frame, at the end. On a terminal too small for the screen it is
// drawn as far as it fits, with the cursor where the shell's prompt is to
// come.
void present_last_frame();

// After a command: the terminal cleared and the next frame sent whole (a
// resize or a stop meanwhile asks for nothing more). With `keep_screen` the
// command's words stay: the cells are taken to show the last frame still,
// and only the pen, the cursor and its shape are sent anew.
void show_after_command(bool keep_screen);
