/*
 * Sends the terminal the output that render_frame makes from the console and the view, the record
 * of what the terminal already shows. Writing past that record means forgetting or correcting it,
 * or later frames would build on a wrong picture. Resize and continue flags are picked up at the
 * next frame, and the size check made in a full repaint decides whether frames go out at all.
 */
#include "terminal/display.h"

#include <string>

#include "screen/console.h"
#include "terminal/raw_mode.h"
#include "terminal/sequences.h"
#include "terminal/signals.h"
#include "terminal/tty.h"

namespace {

TerminalCaps caps;
TerminalView view;
int bells; // rung with the next frame
bool too_small;

} // namespace

void start_display(const TerminalCaps& terminal_caps) {
    caps = terminal_caps;
}

void clear_terminal() {
    write_all(erase_terminal);
    forget_view(view);
    view.row = 1;
    view.column = 1;
}

void repaint_in_full() {
    int rows = 0, columns = 0;
    too_small = !terminal_fits(&rows, &columns);
    if (!too_small) {
        clear_terminal();
        return;
    }
    std::string out;
    render_size_notice(rows, columns, out);
    write_all(out);
    forget_view(view);
}

void present_frame() {
    if (window_resized || program_continued) {
        // Cleared before the repaint, so a signal that comes during it sets the flag again and the
        // next frame repaints once more.
        window_resized = 0;
        program_continued = 0;
        repaint_in_full();
    }
    // Returns before the bells are counted down, so they wait for the next frame sent.
    if (too_small || command_has_terminal) return;
    std::string out;
    render_frame(console, view, caps, out);
    for (; bells > 0; --bells)
        out += '\a';
    if (out.empty()) return;
    const bool shows = console.state.cursor_visible;
    // Lowered before the write and raised after it, so the flag never claims a visible cursor
    // while the hiding is under way.
    if (!shows) terminal_cursor_shown = 0;
    write_all(out);
    if (shows) terminal_cursor_shown = 1;
}

void ring_bell() {
    ++bells;
}

bool too_small_for_screen() {
    return too_small;
}

void present_last_frame() {
    present_frame(); // a resize not seen yet is seen now
    if (!too_small) return;
    int rows = 0, columns = 0;
    terminal_fits(&rows, &columns);
    std::string out;
    render_clipped(console, rows, columns, caps, out);
    write_all(out);
}

void show_after_command(bool keep_screen) {
    const bool resized = window_resized;
    window_resized = 0;
    program_continued = 0;
    if (keep_screen && !resized && view.valid && terminal_fits()) {
        write_all(cursor_hide);
        // The command moved the cursor and may have changed the pen, so both get values that match
        // no real state.
        view.shown.state.cursor_visible = false;
        view.pen = -1;
        view.row = 0;
        view.column = 0;
        view.shape.clear();
    } else {
        repaint_in_full();
    }
}
