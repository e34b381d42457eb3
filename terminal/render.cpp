#include "terminal/render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "screen/cp437.h"
#include "terminal/sequences.h"

namespace {

// ANSI colour number of each PC colour 0 to 7.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC colour adapter's sixteen colours as 0xRRGGBB. A terminal's own
// palette differs: the ANSI colour PC brown (6) maps to is a dark yellow
// there, and its blue is often another blue.
constexpr std::uint32_t pc_rgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr std::uint8_t blink_bit = 0x80;

bool cell_changed(const Console& model, const Console& shown, int row, int column) {
    return std::memcmp(screen_cell(model.screen, row, column),
                       screen_cell(shown.screen, row, column), 2) != 0;
}

bool blank(const std::uint8_t* cell) {
    return cell[0] == 0 || cell[0] == ' ';
}

int length(const std::string& s) {
    return static_cast<int>(s.size());
}

// The renderer's running state while it emits one frame.
struct Emitter {
    const Console& model;
    const TerminalCaps& caps;
    TerminalView& view;
    std::string& out;
    // The part of the screen drawn: all of it, or what fits a smaller
    // terminal, whose cursor then stays on its own last column.
    int rows = screen_rows;
    int columns = screen_columns;

    // The attribute as the terminal can show it: without colours, only
    // blink is left, so cells that differ in colour alone share one pen.
    int shown(std::uint8_t attribute) const {
        return caps.colour == ColourForm::none ? attribute & blink_bit : attribute;
    }

    int sgr_cost(int attribute) const {
        return attribute == view.pen
                   ? 0
                   : static_cast<int>(
                         sgr_sequence(static_cast<std::uint8_t>(attribute), caps).size());
    }

    void move_to(int row, int column) {
        if (view.row == row && view.column == column) return;
        out += cursor_position(row, column);
        view.row = row;
        view.column = column;
    }

    // Writes the model's cell where the terminal cursor stands; with
    // autowrap off the cursor stays on column 80 after writing there.
    void put_cell(int column) {
        const std::uint8_t* cell = screen_cell(model.screen, view.row, column);
        if (shown(cell[1]) != view.pen) {
            out += sgr_sequence(cell[1], caps);
            view.pen = shown(cell[1]);
        }
        out += cp437_utf8[cell[0]];
        if (view.column < columns) ++view.column;
    }

    // The bytes that rewriting the model's cells from the cursor up to
    // before `column` takes, counted until they reach `limit`; `pen` ends
    // as the pen they leave.
    int rewrite_cost(int column, int limit, int& pen) const {
        int cost = 0;
        for (int c = view.column; c < column && cost < limit; ++c) {
            const std::uint8_t* cell = screen_cell(model.screen, view.row, c);
            if (shown(cell[1]) != pen) {
                cost += length(sgr_sequence(cell[1], caps));
                pen = shown(cell[1]);
            }
            cost += static_cast<int>(std::strlen(cp437_utf8[cell[0]]));
        }
        return cost;
    }

    // Whether rewriting the unchanged cells from the cursor up to `column`
    // costs fewer bytes than a CUP there. Both ways end with the pen at the
    // attribute of the cell at `column`.
    bool gap_is_cheaper(int column) const {
        if (view.row == 0 || view.column >= column) return false;
        int target = shown(screen_cell(model.screen, view.row, column)[1]);
        int jump = length(cursor_position(view.row, column)) + sgr_cost(target);
        int pen = view.pen;
        int cost = rewrite_cost(column, jump, pen);
        if (target != pen) cost += length(sgr_sequence(static_cast<std::uint8_t>(target), caps));
        return cost < jump;
    }

    // Brings the cursor to where the model has it once every cell is
    // drawn: forward along its own row by rewriting the cells it passes
    // (a typed blank over a blank changes no cell) where that is shorter
    // than a CUP, else the CUP.
    void place_cursor(int row, int column) {
        if (view.row == row && view.column < column) {
            int pen = view.pen;
            const int jump = length(cursor_position(row, column));
            if (rewrite_cost(column, jump, pen) < jump)
                while (view.column < column)
                    put_cell(view.column);
        }
        move_to(row, column);
    }

    bool needs_drawing(bool whole, int row, int column) const {
        return whole || cell_changed(model, view.shown, row, column);
    }

    // How many cells from `column` on one erase can draw: blanks in the
    // attribute of the first, up to the last of them that needs drawing
    // (blanks between that are shown already are erased again, unchanged).
    // 0 where the terminal has no such erase, or for a blinking blank: an
    // erase keeps only the colours.
    int erasable_run(bool whole, int row, int column) const {
        if (!caps.erases_blanks) return 0;
        const std::uint8_t* first = screen_cell(model.screen, row, column);
        if (!blank(first) || first[1] & blink_bit) return 0;
        int run = 0;
        for (int c = column; c <= columns; ++c) {
            const std::uint8_t* cell = screen_cell(model.screen, row, c);
            if (!blank(cell) || cell[1] != first[1]) break;
            if (needs_drawing(whole, row, c)) run = c - column + 1;
        }
        return run;
    }

    // Whether ECH costs fewer bytes than writing the `run` blanks (one byte
    // each), counting the CUP that the next cell then needs, since an erase
    // leaves the cursor where it was. The pen costs the same either way.
    bool erase_is_cheaper(bool whole, int row, int column, int run) const {
        int cost = length(erase_characters(run));
        const int next = column + run;
        if (next <= columns && needs_drawing(whole, row, next))
            cost += length(cursor_position(row, next));
        return cost < run;
    }

    // Erases `run` cells from the cursor in the pen of the first.
    void erase_cells(int run) {
        const std::uint8_t attribute = screen_cell(model.screen, view.row, view.column)[1];
        if (shown(attribute) != view.pen) {
            out += sgr_sequence(attribute, caps);
            view.pen = shown(attribute);
        }
        out += erase_characters(run);
    }

    void cells(bool whole) {
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c) {
                if (!needs_drawing(whole, r, c)) continue;
                if (view.row == r && view.column != c && gap_is_cheaper(c))
                    while (view.column < c)
                        put_cell(view.column);
                move_to(r, c);
                const int run = erasable_run(whole, r, c);
                if (run > 0 && erase_is_cheaper(whole, r, c, run)) {
                    erase_cells(run);
                    c += run - 1; // drawn: the diff goes on after them
                    continue;
                }
                put_cell(c);
            }
    }
};

} // namespace

std::string sgr_sequence(std::uint8_t attribute, const TerminalCaps& caps) {
    std::string p = std::to_string(sgr_reset_parameter);
    auto add = [&p](int parameter) {
        p += ';';
        p += std::to_string(parameter);
    };
    auto add_rgb = [&add](int selector, std::uint32_t rgb) {
        add(selector);
        add(sgr_direct_rgb);
        add(static_cast<int>(rgb >> 16));
        add(static_cast<int>((rgb >> 8) & 0xFF));
        add(static_cast<int>(rgb & 0xFF));
    };
    const int foreground = attribute & 15;
    const int background = (attribute >> 4) & 7;
    switch (caps.colour) {
    case ColourForm::none: break;
    case ColourForm::ansi:
        if (foreground < 8) {
            add(sgr_foreground + ansi_colour[foreground]);
        } else if (caps.bright_sgr) {
            add(sgr_bright_foreground + ansi_colour[foreground & 7]);
        } else {
            add(sgr_bold);
            add(sgr_foreground + ansi_colour[foreground & 7]);
        }
        add(sgr_background + ansi_colour[background]);
        break;
    case ColourForm::pc:
        add_rgb(sgr_direct_foreground, pc_rgb[foreground]);
        add_rgb(sgr_direct_background, pc_rgb[background]);
        break;
    }
    if (attribute & blink_bit) add(sgr_blink);
    return graphic_rendition(p);
}

const std::string& cursor_shape(int start, const TerminalCaps& caps) {
    if (start >= 6) return caps.cursor_underline;
    if (start >= 3) return caps.cursor_half;
    return caps.cursor_block;
}

void render_size_notice(int rows, int columns, std::string& out) {
    out += erase_terminal; // default attributes, the cursor home
    if (rows < 1 || columns < 1) return;
    char text[128];
    // What matters first, for a terminal too narrow for the whole line.
    const int n = std::snprintf(text, sizeof text,
                                "qlabels: %d x %d needed, not %d x %d; please enlarge the terminal",
                                screen_columns, screen_rows, columns, rows);
    out.append(text, static_cast<std::size_t>(std::clamp(n, 0, columns)));
}

void render_clipped(const Console& model, int rows, int columns, const TerminalCaps& caps,
                    std::string& out) {
    out += erase_terminal;
    if (rows < 1 || columns < 1) return;
    TerminalView view{};
    forget_view(view);
    view.row = view.column = 1; // the erase left the cursor home
    Emitter e{
        model, caps, view, out, std::min(rows, screen_rows), std::min(columns, screen_columns)};
    e.cells(true);
    out += sgr_reset; // a prompt, and a line scrolled in, in the terminal's own colours
    // Where a terminal wider than 80 columns left its cursor after column 80
    // is not known: the last move is always sent.
    view.row = view.column = 0;
    const int row = std::clamp(model.state.row, 1, screen_rows);
    const int column = std::clamp(model.state.column, 1, screen_columns);
    if (row <= rows && column <= columns) {
        e.move_to(row, column);
    } else if (e.rows < rows) {
        e.move_to(e.rows + 1, 1);
    } else {
        e.move_to(rows, 1);
        out += line_feed;
    }
}

void forget_view(TerminalView& view) {
    view.valid = false;
    view.pen = -1;
    view.row = 0;
    view.column = 0;
    view.shape.clear();
}

void render_frame(const Console& model, TerminalView& view, const TerminalCaps& caps,
                  std::string& out) {
    bool whole = !view.valid;
    if (whole) {
        // Nothing is known of the pen or shape; the cursor position may be.
        view.pen = -1;
        view.shape.clear();
    }
    Emitter e{model, caps, view, out};
    e.cells(whole);

    const ConsoleState& s = model.state;
    bool visibility_changed = whole || s.cursor_visible != view.shown.state.cursor_visible;
    // Hidden before it moves, shown only once it stands in its place and
    // has its shape, so it is never seen anywhere else.
    if (visibility_changed && !s.cursor_visible) out += cursor_hide;
    if (s.cursor_visible) {
        const std::string& shape = cursor_shape(s.cursor_start, caps);
        if (shape != view.shape) {
            out += shape;
            view.shape = shape;
        }
    }
    e.place_cursor(std::clamp(s.row, 1, screen_rows), std::clamp(s.column, 1, screen_columns));
    if (visibility_changed && s.cursor_visible) out += cursor_show;

    view.shown = model;
    view.valid = true;
}
