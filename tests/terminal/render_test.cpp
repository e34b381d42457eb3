#include "terminal/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "screen/cp437.h"

namespace {

// The fields run: bright colours have SGR codes of their own, then the cursor shapes for a low, a
// middle and a high start line. With the colour form and erasing left out, the tests expect
// palette colours and written blanks.
const TerminalCaps xterm_caps{true, "\x1b[3 q", "\x1b[1 q", "\x1b[1 q"};
const TerminalCaps linux_caps{true, "\x1b[?2c", "\x1b[?4c", "\x1b[?8c"};
// No codes for bright colours, so they are sent as bold plus 30-37, and empty shapes, so none is
// sent.
const TerminalCaps plain_caps{false, "", "", ""};
const TerminalCaps direct_caps{true, "\x1b[3 q", "\x1b[1 q", "\x1b[1 q", ColourForm::pc};
// xterm-256color and the Linux console: bce and ech.
const TerminalCaps bce_caps{true, "\x1b[3 q", "\x1b[1 q", "\x1b[1 q", ColourForm::ansi, true};
// Direct colour together with erasing, which only the random round trip exercises.
const TerminalCaps direct_bce_caps{true, "\x1b[3 q", "\x1b[1 q", "\x1b[1 q", ColourForm::pc, true};

// PC colour of each ANSI colour (the mapping is its own inverse).
constexpr int pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC colour adapter's colours 0-15, as the terminal receives them in
// direct colour.
constexpr int pc_rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Room for terminals larger than the screen.
constexpr int grid_rows = 32, grid_columns = 100;

// A small terminal with autowrap off: applies CUP, SGR, ECH and ED 2 (in the
// background of the pen, as bce has it), line feeds, cursor visibility and
// shape sequences and UTF-8 glyphs to a grid of `height` x `width`, 25 x 80
// unless told. Anything else (another control byte, an unknown sequence, a
// move off the grid) is a failure.
struct Terminal {
    // Holds a whole UTF-8 glyph per cell. The arrays count from 0 while row and column count from
    // 1 as CUP does, hence the - 1 at each access.
    std::string glyph[grid_rows][grid_columns];
    // The PC attribute byte the cell was drawn in, or -1 for the terminal's own colours.
    int attribute[grid_rows][grid_columns];
    int height = screen_rows, width = screen_columns;
    // 0 means the position is unknown. Glyphs, line feeds and erases are failures until a cursor
    // move has set it, which catches a frame that relies on a position it never established.
    int row = 0, column = 0;
    bool visible = true;
    std::string shape = "terminal's own";
    int fg = -1, bg = -1; // PC colour numbers, -1 the terminal's default
    bool bright = false, blink = false;

    Terminal() { scramble(); }
    Terminal(int rows, int columns) : height(rows), width(columns) { scramble(); }

    // What a command run in between might leave behind.
    void scramble() {
        for (auto& r : glyph)
            std::fill(std::begin(r), std::end(r), std::string("?"));
        for (auto& r : attribute)
            std::fill(std::begin(r), std::end(r), -1);
        row = column = 0;
        fg = bg = -1;
        bright = blink = true;
        visible = true;
        shape = "left by a command";
    }

    // Puts the pen together as a PC attribute byte. After "\x1b[0;93;44m" fg is 6 with bright set
    // and bg is 1, so the result is (6 | 8) + 16 = 30, or 0x1E. A default colour on either side
    // has no PC number and makes the whole pen -1.
    int pen() const {
        if (fg < 0 || bg < 0) return -1;
        return (bright ? fg | 8 : fg) + bg * 16 + (blink ? 128 : 0);
    }

    // The PC colour of a direct colour, -1 for one the PC does not have.
    static int pc_of_rgb(int r, int g, int b) {
        // Packs the parts as pc_rgb has them: 170, 85, 0 becomes 0xAA5500, which is colour 6.
        int rgb = r << 16 | g << 8 | b;
        for (int n = 0; n < 16; ++n)
            if (pc_rgb[n] == rgb) return n;
        return -1;
    }

    void sgr(const std::vector<int>& params) {
        // Parameters act in order, so the 0 that leads a sequence clears the pen before the rest
        // sets it. Codes 30-37 leave bright alone: "0;1;33" and "0;93" both end as colour 14.
        for (size_t i = 0; i < params.size(); ++i) {
            int p = params[i];
            if (p == 0)
                fg = bg = -1, bright = blink = false;
            else if (p == 1)
                bright = true;
            else if (p == 5)
                blink = true;
            else if (p >= 30 && p <= 37)
                fg = pc_colour[p - 30];
            else if (p >= 90 && p <= 97)
                fg = pc_colour[p - 90], bright = true;
            else if (p >= 40 && p <= 47)
                bg = pc_colour[p - 40];
            else if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
                // Direct colour brings all 16 foregrounds as numbers 0-15, with no use of bright.
                // A background may only be 0-7, as the attribute's top bit is blink.
                int n = pc_of_rgb(params[i + 2], params[i + 3], params[i + 4]);
                EXPECT_TRUE(n >= 0 && (p == 38 || n < 8)) << "SGR " << p << " to a non-PC colour";
                (p == 38 ? fg : bg) = n;
                // Skips the 2 and the three colour parts; the loop's own step then passes the 38
                // or 48.
                i += 4;
            } else
                ADD_FAILURE() << "SGR " << p;
        }
    }

    // Returns the index after the sequence starting at out[i] (an ESC).
    size_t sequence(const std::string& out, size_t i) {
        size_t start = i;
        if (++i >= out.size() || out[i] != '[') {
            ADD_FAILURE() << "ESC without [ at " << start;
            return i;
        }
        ++i;
        bool private_mode = i < out.size() && out[i] == '?';
        if (private_mode) ++i;
        // Starts with one 0 so that a sequence without parameters reads as {0}. "\x1b[H" is told
        // from "\x1b[1;1H" this way, and "\x1b[20X" gives {20}.
        std::vector<int> params{0};
        // Remembers the blank before the final q of a cursor style such as "\x1b[3 q".
        bool space = false;
        for (; i < out.size(); ++i) {
            char ch = out[i];
            if (ch >= '0' && ch <= '9')
                params.back() = params.back() * 10 + (ch - '0');
            else if (ch == ';')
                params.push_back(0);
            else if (ch == ' ')
                space = true;
            else
                break;
        }
        // Each frame must be complete in itself, so a sequence that ends with the string is a
        // failure rather than something to carry over to the next apply.
        if (i >= out.size()) {
            ADD_FAILURE() << "sequence cut short at " << start;
            return i;
        }
        std::string text = out.substr(start, i + 1 - start);
        char final = out[i];
        if (final == 'H' && !private_mode && params == std::vector<int>{0}) {
            row = column = 1;
        } else if (final == 'H' && !private_mode && params.size() == 2) {
            row = params[0], column = params[1];
            // The position is stored before the check and kept even if it fails. It must lie on
            // the grid, as apply and erase index the arrays with it.
            EXPECT_TRUE(row >= 1 && row <= height && column >= 1 && column <= width) << text;
        } else if (final == 'J' && !private_mode && params == std::vector<int>{2}) {
            // Clears without moving the cursor, which is why the clearing prefix of a frame also
            // has a separate home sequence.
            for (int r = 0; r < height; ++r)
                blank_row(r);
        } else if (final == 'm' && !private_mode) {
            sgr(params);
        } else if (final == 'X' && !private_mode && params.size() == 1) {
            // A count of 0, or none, erases one cell.
            erase(std::max(params[0], 1), text);
        } else if (private_mode && params == std::vector<int>{25} &&
                   (final == 'h' || final == 'l')) {
            visible = final == 'h';
        } else if ((space && final == 'q') || (private_mode && final == 'c')) {
            // Kept as the whole text, so that it can be compared directly with the shape strings
            // of the caps.
            shape = text;
        } else {
            ADD_FAILURE() << "unknown sequence at " << start;
        }
        return i + 1;
    }

    // What an erase leaves: the pen's colours, not its blink.
    int erased_attribute() const { return pen() < 0 ? -1 : pen() & 0x7F; }

    // Fills the full width of the array, beyond the terminal's own columns, so no stale cells
    // remain to the right.
    void blank_row(int r) {
        std::fill(std::begin(glyph[r]), std::end(glyph[r]), " ");
        std::fill(std::begin(attribute[r]), std::end(attribute[r]), erased_attribute());
    }

    // A line feed on the last row scrolls the rows up one.
    void line_feed() {
        // The column stays as it is: a line feed only moves down, and a return to column 1 has to
        // be sent separately.
        if (row == 0) {
            ADD_FAILURE() << "line feed with the cursor unknown";
            return;
        }
        if (row < height) {
            ++row;
            return;
        }
        // Goes from the top down, so each row is copied before the next one overwrites it. The
        // freed last row takes the pen's background, which shows whether the pen was reset before
        // the scroll.
        for (int r = 1; r < height; ++r)
            for (int c = 0; c < grid_columns; ++c) {
                glyph[r - 1][c] = glyph[r][c];
                attribute[r - 1][c] = attribute[r][c];
            }
        blank_row(height - 1);
    }

    // The erase keeps the pen's colours, not its blink.
    void erase(int count, const std::string& text) {
        if (row == 0 || column == 0) {
            ADD_FAILURE() << "erase with the cursor unknown";
            return;
        }
        // The last cell erased is column + count - 1: 20 cells from column 61 end exactly at 80.
        // The limit is the screen's 80 columns even on a wider terminal.
        EXPECT_LE(column + count - 1, std::min(width, screen_columns))
            << text << ": past column 80";
        const int erased = erased_attribute();
        // The cursor does not move during an erase. Text after an erased run therefore needs a
        // cursor move first, and that cost enters the renderer's choice between erasing and
        // writing.
        for (int c = column; c < column + count && c <= width; ++c) {
            glyph[row - 1][c - 1] = " ";
            attribute[row - 1][c - 1] = erased;
        }
    }

    void apply(const std::string& out) {
        size_t i = 0;
        while (i < out.size()) {
            auto b = static_cast<unsigned char>(out[i]);
            if (b == 0x1b) {
                i = sequence(out, i);
                continue;
            }
            if (b == '\n') {
                line_feed();
                ++i;
                continue;
            }
            // Cell codes below 32 have to arrive as glyphs; any of them sent as a raw byte would
            // act on a real terminal.
            if (b < 0x20 || b == 0x7f) {
                ADD_FAILURE() << "raw control byte " << int(b) << " at " << i;
                ++i;
                continue;
            }
            // The lead byte gives the glyph's length: 0xE2, which begins the line-drawing
            // characters, means 3 bytes. A glyph takes one column whatever its length.
            size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            if (row == 0 || column == 0) {
                ADD_FAILURE() << "glyph written with the cursor unknown";
                // Gives up on the rest of the output, since there is no cell to draw in.
                return;
            }
            glyph[row - 1][column - 1] = out.substr(i, n);
            attribute[row - 1][column - 1] = pen();
            // With autowrap off the cursor stays on the last column, where a further glyph would
            // overwrite the one just drawn.
            if (column < width) ++column;
            i += n;
        }
    }
};

void expect_shows(const Terminal& t, const Console& model, const TerminalCaps& caps) {
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_columns; ++c) {
            // Two bytes a cell: the code page 437 character, then the attribute. Codes 0 and 32
            // share the glyph " ", so an erased cell matches either.
            const std::uint8_t* cell = screen_cell(model.screen, r, c);
            if (t.glyph[r - 1][c - 1] != cp437_utf8[cell[0]] ||
                t.attribute[r - 1][c - 1] != cell[1]) {
                ADD_FAILURE() << "row " << r << " col " << c << ": shows \""
                              << t.glyph[r - 1][c - 1] << "\" in " << t.attribute[r - 1][c - 1]
                              << ", model has code " << int(cell[0]) << " in " << int(cell[1]);
                // Stops at the first wrong cell; one lost cursor move could otherwise report
                // hundreds.
                return;
            }
        }
    EXPECT_EQ(t.row, model.state.row);
    // The model's column reaches 81 when a wrap is pending after column 80, a place the terminal
    // cannot show, so the cursor is expected on 80.
    EXPECT_EQ(t.column, std::min(model.state.column, screen_columns));
    EXPECT_EQ(t.visible, model.state.cursor_visible);
    const std::string& shape = cursor_shape(model.state.cursor_start, caps);
    // A hidden cursor's shape may be out of date and is not compared, nor is that of a terminal
    // without shape sequences.
    if (model.state.cursor_visible && !shape.empty()) {
        EXPECT_EQ(t.shape, shape);
    }
}

Console fresh_console() {
    // Resets the program's global console and returns a copy, so that a test changes its own model
    // and leaves nothing behind for the next.
    reset_console();
    return console;
}

void set_cell(Console& c, int row, int column, int code, int attribute) {
    std::uint8_t* cell = screen_cell(c.screen, row, column);
    cell[0] = static_cast<std::uint8_t>(code);
    cell[1] = static_cast<std::uint8_t>(attribute);
}

void place_cursor(Console& c, int row, int column) {
    c.state.row = row;
    c.state.column = column;
}

// Returns what this one frame adds. The view is updated by the call, so calling again with the
// same model and view should give an empty string.
std::string render(const Console& model, TerminalView& view, const TerminalCaps& caps) {
    std::string out;
    render_frame(model, view, caps, out);
    return out;
}

TEST(RenderSgr, EachFormOfColour) {
    // plain_caps has no bright codes and so serves as the bold form. The colourless one differs
    // from it only in its colour form, and keeps nothing but reset and blink.
    TerminalCaps ansi_bold = plain_caps, colourless = plain_caps;
    colourless.colour = ColourForm::none;
    struct Case {
        int attribute;
        const char* ansi;       // the terminal's palette, brights as 90-97
        const char* ansi_bold;  // ... brights as bold plus 30-37
        const char* pc;         // direct colour
        const char* colourless; // no colour at all
    };
    const Case cases[] = {
        // Foregrounds on black.
        {0x00, "\x1b[0;30;40m", "\x1b[0;30;40m", "\x1b[0;38;2;0;0;0;48;2;0;0;0m", "\x1b[0m"},
        {0x01, "\x1b[0;34;40m", "\x1b[0;34;40m", "\x1b[0;38;2;0;0;170;48;2;0;0;0m", "\x1b[0m"},
        {0x02, "\x1b[0;32;40m", "\x1b[0;32;40m", "\x1b[0;38;2;0;170;0;48;2;0;0;0m", "\x1b[0m"},
        {0x03, "\x1b[0;36;40m", "\x1b[0;36;40m", "\x1b[0;38;2;0;170;170;48;2;0;0;0m", "\x1b[0m"},
        {0x04, "\x1b[0;31;40m", "\x1b[0;31;40m", "\x1b[0;38;2;170;0;0;48;2;0;0;0m", "\x1b[0m"},
        {0x05, "\x1b[0;35;40m", "\x1b[0;35;40m", "\x1b[0;38;2;170;0;170;48;2;0;0;0m", "\x1b[0m"},
        // Brown, not the terminal's dark yellow.
        {0x06, "\x1b[0;33;40m", "\x1b[0;33;40m", "\x1b[0;38;2;170;85;0;48;2;0;0;0m", "\x1b[0m"},
        {0x07, "\x1b[0;37;40m", "\x1b[0;37;40m", "\x1b[0;38;2;170;170;170;48;2;0;0;0m", "\x1b[0m"},
        {0x08, "\x1b[0;90;40m", "\x1b[0;1;30;40m", "\x1b[0;38;2;85;85;85;48;2;0;0;0m", "\x1b[0m"},
        {0x09, "\x1b[0;94;40m", "\x1b[0;1;34;40m", "\x1b[0;38;2;85;85;255;48;2;0;0;0m", "\x1b[0m"},
        {0x0A, "\x1b[0;92;40m", "\x1b[0;1;32;40m", "\x1b[0;38;2;85;255;85;48;2;0;0;0m", "\x1b[0m"},
        {0x0B, "\x1b[0;96;40m", "\x1b[0;1;36;40m", "\x1b[0;38;2;85;255;255;48;2;0;0;0m", "\x1b[0m"},
        {0x0C, "\x1b[0;91;40m", "\x1b[0;1;31;40m", "\x1b[0;38;2;255;85;85;48;2;0;0;0m", "\x1b[0m"},
        {0x0D, "\x1b[0;95;40m", "\x1b[0;1;35;40m", "\x1b[0;38;2;255;85;255;48;2;0;0;0m", "\x1b[0m"},
        {0x0E, "\x1b[0;93;40m", "\x1b[0;1;33;40m", "\x1b[0;38;2;255;255;85;48;2;0;0;0m", "\x1b[0m"},
        {0x0F, "\x1b[0;97;40m", "\x1b[0;1;37;40m", "\x1b[0;38;2;255;255;255;48;2;0;0;0m",
         "\x1b[0m"},
        // Backgrounds.
        {0x10, "\x1b[0;30;44m", "\x1b[0;30;44m", "\x1b[0;38;2;0;0;0;48;2;0;0;170m", "\x1b[0m"},
        {0x20, "\x1b[0;30;42m", "\x1b[0;30;42m", "\x1b[0;38;2;0;0;0;48;2;0;170;0m", "\x1b[0m"},
        {0x30, "\x1b[0;30;46m", "\x1b[0;30;46m", "\x1b[0;38;2;0;0;0;48;2;0;170;170m", "\x1b[0m"},
        {0x40, "\x1b[0;30;41m", "\x1b[0;30;41m", "\x1b[0;38;2;0;0;0;48;2;170;0;0m", "\x1b[0m"},
        {0x50, "\x1b[0;30;45m", "\x1b[0;30;45m", "\x1b[0;38;2;0;0;0;48;2;170;0;170m", "\x1b[0m"},
        {0x60, "\x1b[0;30;43m", "\x1b[0;30;43m", "\x1b[0;38;2;0;0;0;48;2;170;85;0m", "\x1b[0m"},
        {0x70, "\x1b[0;30;47m", "\x1b[0;30;47m", "\x1b[0;38;2;0;0;0;48;2;170;170;170m", "\x1b[0m"},
        // Blink: the top bit, never a bright background.
        {0x8E, "\x1b[0;93;40;5m", "\x1b[0;1;33;40;5m", "\x1b[0;38;2;255;255;85;48;2;0;0;0;5m",
         "\x1b[0;5m"},
        {0xCF, "\x1b[0;97;41;5m", "\x1b[0;1;37;41;5m", "\x1b[0;38;2;255;255;255;48;2;170;0;0;5m",
         "\x1b[0;5m"},
        {0x1E, "\x1b[0;93;44m", "\x1b[0;1;33;44m", "\x1b[0;38;2;255;255;85;48;2;0;0;170m",
         "\x1b[0m"},
    };
    const struct {
        const char* name;
        const TerminalCaps* caps;
        // A pointer to a member picks the column of Case that belongs to the form, so each
        // attribute is checked against four strings by one loop.
        const char* Case::*expected;
    } forms[] = {{"ansi", &xterm_caps, &Case::ansi},
                 {"ansi, bold brights", &ansi_bold, &Case::ansi_bold},
                 {"pc", &direct_caps, &Case::pc},
                 {"colourless", &colourless, &Case::colourless}};
    for (const Case& c : cases)
        for (const auto& form : forms)
            EXPECT_EQ(sgr_sequence(static_cast<std::uint8_t>(c.attribute), *form.caps),
                      c.*form.expected)
                << "attribute " << c.attribute << ", " << form.name;
}

// A terminal that has been sent `before` in full, its cursor where the
// model's is.
struct Settled {
    Console model;
    TerminalView view{};
    Terminal terminal;
    TerminalCaps caps;

    // The cursor starts visible at row 5, column 10; before runs afterwards and may override that
    // or fill cells. The literal frames below depend on this place: a change elsewhere ends with
    // "\x1b[5;10H" to bring the cursor back.
    explicit Settled(const TerminalCaps& c, const std::function<void(Console&)>& before = {})
        : model(fresh_console()), caps(c) {
        place_cursor(model, 5, 10);
        model.state.cursor_visible = true;
        if (before) before(model);
        // The first frame is applied without a comparison; the check comes with the first call of
        // frame, which covers the whole screen.
        terminal.apply(render(model, view, caps));
    }

    // Returns the bytes for a literal comparison, and has already checked their effect. That way a
    // short but wrong frame fails as well as a correct but wasteful one.
    std::string frame() {
        std::string out = render(model, view, caps);
        terminal.apply(out);
        expect_shows(terminal, model, caps);
        return out;
    }
};

TEST(RenderGlyphs, NamedCodes) {
    struct Case {
        int code;
        const char* glyph;
    };
    const Case cases[] = {
        {0, " "},   {24, "↑"},  {25, "↓"},  {26, "→"},  {27, "←"},  {254, "■"},
        {201, "╔"}, {205, "═"}, {187, "╗"}, {186, "║"}, {200, "╚"}, {188, "╝"},
        {218, "┌"}, {196, "─"}, {191, "┐"}, {179, "│"}, {192, "└"}, {217, "┘"},
    };
    for (const Case& c : cases) {
        // Typed where the cursor stands, in the pen the terminal has: the
        // glyph alone.
        Settled s(xterm_caps);
        set_cell(s.model, 5, 10, c.code, 7);
        // The terminal's cursor stands here anyway once the glyph is drawn, so no move is needed
        // and the frame is the glyph alone.
        place_cursor(s.model, 5, 11);
        EXPECT_EQ(s.frame(), c.glyph) << "code " << c.code;
    }
}

TEST(RenderGlyphs, NoCellByteReachesTheTerminalRaw) {
    Console model = fresh_console();
    // Lays the codes out 80 to a row: code 80 opens row 2, and code 255 falls on row 4, column 16.
    for (int code = 0; code < 256; ++code)
        set_cell(model, 1 + code / 80, 1 + code % 80, code, 7);
    TerminalView view{};
    std::string out = render(model, view, xterm_caps);
    // Every ESC in the output starts a CSI; the interpreter rejects the rest.
    for (size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<unsigned char>(out[i]);
        // In a cell the byte 27 is a left arrow. An ESC in the output must therefore belong to a
        // sequence and be followed by "[".
        if (b == 0x1b)
            EXPECT_EQ(out[i + 1], '[') << "at " << i;
        else
            EXPECT_FALSE(b < 0x20 || b == 0x7f) << "byte " << int(b) << " at " << i;
    }
    Terminal t;
    t.apply(out);
    expect_shows(t, model, xterm_caps);
    // Code 27 was put in row 1, column 28, which is index 27 here.
    EXPECT_EQ(t.glyph[0][27], "←");
}

TEST(RenderCursor, ShapeByStartLine) {
    struct Case {
        const char* terminal;
        const TerminalCaps* caps;
        int start;
        const char* expected; // "" nothing sent
    };
    // The steps between shapes show in the start lines around them: the low shape from 6 up, and
    // on the Linux console the middle one for 3 to 5 and the high one below that. On xterm the
    // latter two are the same sequence.
    const Case cases[] = {
        {"xterm", &xterm_caps, 7, "\x1b[3 q"}, {"xterm", &xterm_caps, 6, "\x1b[3 q"},
        {"xterm", &xterm_caps, 5, "\x1b[1 q"}, {"xterm", &xterm_caps, 0, "\x1b[1 q"},
        {"linux", &linux_caps, 6, "\x1b[?2c"}, {"linux", &linux_caps, 5, "\x1b[?4c"},
        {"linux", &linux_caps, 3, "\x1b[?4c"}, {"linux", &linux_caps, 2, "\x1b[?8c"},
        {"linux", &linux_caps, 0, "\x1b[?8c"}, {"plain", &plain_caps, 6, ""},
        {"plain", &plain_caps, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.terminal) + " start " + std::to_string(c.start));
        // A whole frame sends the shape of a visible cursor.
        Console model = fresh_console();
        model.state.cursor_visible = true;
        model.state.cursor_start = c.start;
        TerminalView view{};
        Terminal t;
        t.apply(render(model, view, *c.caps));
        // With no shape sent, the terminal keeps what scramble put there.
        EXPECT_EQ(t.shape, *c.expected ? c.expected : "left by a command");

        // A change of start line alone sends the new shape, if it differs.
        Settled s(*c.caps, [&](Console& m) { m.state.cursor_start = c.start >= 6 ? 0 : 7; });
        s.model.state.cursor_start = c.start;
        EXPECT_EQ(s.frame(), c.expected);
    }
}

TEST(RenderCursor, VisibilityAndShapeTogether) {
    // A hidden cursor's shape is not sent; it goes with the showing.
    Settled s(linux_caps, [](Console& m) {
        m.state.cursor_visible = false;
        m.state.cursor_start = 0;
    });
    // The first frame hid the cursor and sent no shape.
    EXPECT_EQ(s.terminal.shape, "left by a command");
    s.model.state.cursor_visible = true;
    // The pending shape goes ahead of the showing, so the cursor never appears in the old one.
    EXPECT_EQ(s.frame(), "\x1b[?8c\x1b[?25h");
    s.model.state.cursor_visible = false;
    EXPECT_EQ(s.frame(), "\x1b[?25l");
    s.model.state.cursor_visible = true;
    // The shape is still the one sent before the cursor was hidden, so it is not repeated.
    EXPECT_EQ(s.frame(), "\x1b[?25h");
}

TEST(RenderCells, OnlyChangesAreSent) {
    struct Case {
        const char* name;
        std::function<void(Console&)> before; // also sent in full first
        std::function<void(Console&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing changed", {}, [](Console&) {}, ""},
        {"typing",
         {},
         [](Console& m) {
             set_cell(m, 5, 10, 'x', 7);
             place_cursor(m, 5, 11);
         },
         "x"},
        {"typing in another colour",
         {},
         [](Console& m) {
             set_cell(m, 5, 10, 'x', 0x1E);
             place_cursor(m, 5, 11);
         },
         "\x1b[0;93;44mx"},
        {"typing into column 80: the cursor stays there",
         [](Console& m) { place_cursor(m, 5, 80); },
         [](Console& m) {
             set_cell(m, 5, 80, 'x', 7);
             place_cursor(m, 5, 81);
         },
         "x"},
        {"pending wrap shown on column 80",
         {},
         [](Console& m) { place_cursor(m, 7, 81); },
         "\x1b[7;80H"},
        {"a run of cells, then the cursor back",
         {},
         [](Console& m) {
             set_cell(m, 3, 10, 'A', 0x30);
             set_cell(m, 3, 11, 'B', 0x30);
         },
         "\x1b[3;10H\x1b[0;30;46mAB\x1b[5;10H"},
        {"a short gap is rewritten",
         {},
         [](Console& m) {
             set_cell(m, 3, 10, 'A', 7);
             set_cell(m, 3, 13, 'B', 7);
         },
         "\x1b[3;10HA  B\x1b[5;10H"},
        {"a long gap is jumped",
         {},
         [](Console& m) {
             set_cell(m, 3, 10, 'A', 7);
             set_cell(m, 3, 30, 'B', 7);
         },
         "\x1b[3;10HA\x1b[3;30HB\x1b[5;10H"},
        {"a gap in another colour is jumped",
         [](Console& m) {
             set_cell(m, 3, 11, ' ', 0x70);
             set_cell(m, 3, 12, ' ', 0x70);
         },
         [](Console& m) {
             set_cell(m, 3, 10, 'A', 7);
             set_cell(m, 3, 13, 'B', 7);
         },
         "\x1b[3;10HA\x1b[3;13HB\x1b[5;10H"},
        {"a changed attribute alone",
         {},
         [](Console& m) { set_cell(m, 25, 80, ' ', 0x87); },
         "\x1b[25;80H\x1b[0;37;40;5m \x1b[5;10H"},
        {"a blank typed over a blank: the blank, not a CUP",
         {},
         [](Console& m) {
             set_cell(m, 5, 10, ' ', 7);
             place_cursor(m, 5, 11);
         },
         " "},
        {"the cursor a few cells on: the cells it passes",
         {},
         [](Console& m) { place_cursor(m, 5, 13); },
         "   "},
        {"the cursor far along its row: a CUP",
         {},
         [](Console& m) { place_cursor(m, 5, 30); },
         "\x1b[5;30H"},
        {"the cursor over a cell in another colour: a CUP",
         [](Console& m) { set_cell(m, 5, 10, ' ', 0x70); },
         [](Console& m) { place_cursor(m, 5, 11); }, "\x1b[5;11H"},
        {"the cursor back along its row: a CUP",
         {},
         [](Console& m) { place_cursor(m, 5, 8); },
         "\x1b[5;8H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settled s(xterm_caps, c.before);
        c.change(s.model);
        EXPECT_EQ(s.frame(), c.expected);
    }
}

// Where the terminal erases in the background (bce) and has ECH, a run of
// blanks in one attribute is erased when that is shorter than the blanks.
TEST(RenderCells, RunsOfBlanksAreErased) {
    auto blanks = [](int row, int from, int to, int attribute) {
        // Captures by value: the function returned runs long after the arguments of blanks are
        // gone.
        return [=](Console& m) {
            for (int c = from; c <= to; ++c)
                set_cell(m, row, c, c % 2 ? ' ' : 0, attribute); // codes 0 and 32 alike
        };
    };
    auto both = [](std::function<void(Console&)> a, std::function<void(Console&)> b) {
        // Runs a before b, so cells set by b win where the two overlap. The copies keep both
        // callable later.
        return [=](Console& m) {
            a(m);
            b(m);
        };
    };
    struct Case {
        const char* name;
        std::function<void(Console&)> before; // also sent in full first
        std::function<void(Console&)> change;
        const char* erased;  // with bce and ech
        const char* written; // without
    };
    // The byte counts explain the cases. Erasing 4 blanks takes the 4 bytes of "\x1b[4X", no gain,
    // so they are written. When text follows, a 7-byte move is added: 10 blanks would cost 5 + 7 =
    // 12 and are written, while 20 cost the same 12 and are erased.
    const Case cases[] = {
        {"a long run",
         {},
         blanks(3, 10, 29, 0x1F),
         "\x1b[3;10H\x1b[0;97;44m\x1b[20X\x1b[5;10H",
         "\x1b[3;10H\x1b[0;97;44m                    \x1b[5;10H"},
        {"a short run is written",
         {},
         blanks(3, 10, 13, 0x1F),
         "\x1b[3;10H\x1b[0;97;44m    \x1b[5;10H",
         "\x1b[3;10H\x1b[0;97;44m    \x1b[5;10H"},
        {"a run that text follows at once pays the jump back: written",
         {},
         both(blanks(3, 10, 19, 0x1F), [](Console& m) { set_cell(m, 3, 20, 'A', 0x1F); }),
         "\x1b[3;10H\x1b[0;97;44m          A\x1b[5;10H",
         "\x1b[3;10H\x1b[0;97;44m          A\x1b[5;10H"},
        {"... a longer one is erased all the same",
         {},
         both(blanks(3, 10, 29, 0x1F), [](Console& m) { set_cell(m, 3, 30, 'A', 0x1F); }),
         "\x1b[3;10H\x1b[0;97;44m\x1b[20X\x1b[3;30HA\x1b[5;10H",
         "\x1b[3;10H\x1b[0;97;44m                    A\x1b[5;10H"},
        {"one attribute a run",
         {},
         both(blanks(3, 10, 29, 0x1F), blanks(3, 30, 49, 0x30)),
         "\x1b[3;10H\x1b[0;97;44m\x1b[20X\x1b[3;30H\x1b[0;30;46m\x1b[20X\x1b[5;10H",
         "\x1b[3;10H\x1b[0;97;44m                    \x1b[0;30;46m                    "
         "\x1b[5;10H"},
        {"blinking blanks are written: an erase keeps no blink",
         {},
         blanks(3, 10, 29, 0x9F),
         "\x1b[3;10H\x1b[0;97;44;5m                    \x1b[5;10H",
         "\x1b[3;10H\x1b[0;97;44;5m                    \x1b[5;10H"},
        {"up to column 80, never past it",
         {},
         blanks(7, 61, 80, 0x1F),
         "\x1b[7;61H\x1b[0;97;44m\x1b[20X\x1b[5;10H",
         "\x1b[7;61H\x1b[0;97;44m                    \x1b[5;10H"},
        {"blanks shown already inside the run are erased with it", blanks(3, 15, 16, 0x1F),
         blanks(3, 10, 29, 0x1F), "\x1b[3;10H\x1b[0;97;44m\x1b[20X\x1b[5;10H",
         "\x1b[3;10H\x1b[0;97;44m                    \x1b[5;10H"},
        {"... not those after its last change", blanks(3, 25, 29, 0x1F), blanks(3, 10, 24, 0x1F),
         "\x1b[3;10H\x1b[0;97;44m\x1b[15X\x1b[5;10H",
         "\x1b[3;10H\x1b[0;97;44m               \x1b[5;10H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two differ only in erasing, so the same change has to give the same picture by both
        // ways.
        for (const TerminalCaps* caps : {&bce_caps, &xterm_caps}) {
            Settled s(*caps, c.before);
            c.change(s.model);
            EXPECT_EQ(s.frame(), caps == &bce_caps ? c.erased : c.written);
            EXPECT_EQ(s.frame(), "") << "the erased cells count as drawn";
        }
    }
}

TEST(RenderFrame, AWholeScreenOfBlanksIsOneEraseARow) {
    Console model = fresh_console();
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_columns; ++c)
            set_cell(model, r, c, ' ', 0x1E);
    TerminalView view{};
    // Makes every cell count as unknown; the line after then states the one thing that is known,
    // the cursor's place.
    forget_view(view);
    view.row = view.column = 1; // after the backend's clear
    std::string out = render(model, view, bce_caps);
    // The first row needs no move, and the pen is set once for the whole screen. Erasing leaves
    // the cursor at column 1, so each later row takes a move of its own.
    std::string expected = "\x1b[0;93;44m\x1b[80X";
    for (int r = 2; r <= screen_rows; ++r)
        expected += "\x1b[" + std::to_string(r) + ";1H\x1b[80X";
    // The model's cursor is hidden at home, and the view knew nothing of its visibility, so hiding
    // it is sent.
    EXPECT_EQ(out, expected + "\x1b[?25l\x1b[1;1H");
    Terminal t;
    // Matches the place given to the view; with the position unknown, Terminal would reject the
    // first erase.
    t.row = t.column = 1;
    t.apply(out);
    expect_shows(t, model, bce_caps);
}

TEST(RenderFrame, WholeAfterForgetView) {
    Settled s(xterm_caps, [](Console& m) {
        for (int r = 1; r <= screen_rows; ++r)
            for (int c = 1; c <= screen_columns; ++c)
                set_cell(m, r, c, 'a' + (r + c) % 26, r);
    });
    // Forgetting and scrambling go together: the view no longer claims anything, and the terminal
    // no longer shows anything of use.
    forget_view(s.view);
    s.terminal.scramble();
    std::string out = s.frame();
    // Every row must be addressed by its own move, so that one misplaced row cannot shift those
    // after it.
    for (int r = 1; r <= screen_rows; ++r)
        EXPECT_NE(out.find("\x1b[" + std::to_string(r) + ";1H"), std::string::npos) << "row " << r;
    EXPECT_EQ(s.frame(), "");
}

TEST(RenderFrame, FirstFrameOfAFreshView) {
    // A view that was never used knows nothing, whatever its pen says.
    Console model = fresh_console();
    // Blanks in attribute 0 are the content most easily taken for already drawn by a view of
    // zeros, so the frame must still open with a move, a full pen and the first blank.
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_columns; ++c)
            set_cell(model, r, c, ' ', 0);
    TerminalView view{};
    std::string out = render(model, view, plain_caps);
    EXPECT_TRUE(out.starts_with("\x1b[1;1H\x1b[0;30;40m ")) << out.substr(0, 20);
    Terminal t;
    t.apply(out);
    expect_shows(t, model, plain_caps);
}

TEST(RenderFrame, AfterAClearTheCursorIsKnownHome) {
    Console model = fresh_console();
    set_cell(model, 1, 1, 'a', 7);
    TerminalView view{};
    forget_view(view);
    view.row = view.column = 1; // as the terminal backend leaves it after its clear
    std::string out = render(model, view, xterm_caps);
    // No move comes first, as the view has the cursor at home, but the pen is still unknown and
    // has to be set.
    EXPECT_TRUE(out.starts_with("\x1b[0;37;40ma")) << out.substr(0, 20);
    Terminal t;
    t.row = t.column = 1;
    t.apply(out);
    expect_shows(t, model, xterm_caps);
}

// The SGR sequences of a frame, in order.
std::vector<std::string> sgrs_of(const std::string& out) {
    std::vector<std::string> sgrs;
    for (std::size_t at = out.find("\x1b["); at != std::string::npos;
         at = out.find("\x1b[", at + 1)) {
        // Looks for the letter that ends the sequence. The X of an erase is not among them, so
        // this is for frames made with caps that do not erase.
        std::size_t end = out.find_first_of("HmlhqJc", at + 2);
        if (end == std::string::npos) break;
        if (out[end] == 'm') sgrs.push_back(out.substr(at, end + 1 - at));
    }
    return sgrs;
}

// A terminal without colours (terminfo colors absent, as on a vt100): the
// frame carries reset and blink, never a colour.
TEST(RenderFrame, NoColourSequencesWithoutColours) {
    TerminalCaps mono = plain_caps;
    mono.colour = ColourForm::none;
    Console model = fresh_console();
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_columns; ++c)
            set_cell(model, r, c, 'a' + c % 26, (r * 37 + c) % 256);
    TerminalView view{};
    std::string out = render(model, view, mono);
    const std::vector<std::string> sgrs = sgrs_of(out);
    for (const std::string& sgr : sgrs)
        EXPECT_TRUE(sgr == "\x1b[0m" || sgr == "\x1b[0;5m") << sgr.substr(1);
    // Cells that differ only in colour share one pen: a few switches per
    // row between blinking and not, not one per cell.
    EXPECT_GT(sgrs.size(), 0u);
    // A quarter of the 2000 cells: a generous bound of 500 that one switch per cell would far
    // exceed.
    EXPECT_LT(sgrs.size(), std::size_t{screen_rows * screen_columns / 4});
}

// In every form, a run of cells in one attribute costs one SGR: a whole
// frame sets the pen once per change of attribute, reading row by row.
TEST(RenderFrame, CellsThatShareAnAttributeShareOneSgr) {
    TerminalCaps mono = plain_caps;
    mono.colour = ColourForm::none;
    const struct {
        const char* name;
        const TerminalCaps* caps;
    } forms[] = {{"ansi", &xterm_caps},
                 {"ansi, bold brights", &plain_caps},
                 {"pc", &direct_caps},
                 {"colourless", &mono}};
    Console model = fresh_console();
    // Runs of 1 to 17 cells; some run on into the next row, two follow
    // each other in one attribute.
    const int attributes[] = {0x1F, 0x30, 0x30, 0x8E, 0x06, 0x70, 0x0E};
    int k = 0, left = 1;
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_columns; ++c) {
            // Starts the next run when the current one is used up. The first cell already does so:
            // k becomes 1 and left 1 + (5 + 1) % 17 = 7, so 7 cells in 0x30 come first. The next
            // run has 12 cells, also in 0x30, and the 19 must share one SGR.
            if (--left == 0) k = (k + 1) % 7, left = 1 + (k * 5 + r) % 17;
            set_cell(model, r, c, 'a' + c % 26, attributes[k]);
        }
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        std::size_t changes = 0;
        // No attribute is -1, so the very first cell counts as a change, like the pen set at the
        // start of a full frame.
        int pen = -1;
        for (int r = 1; r <= screen_rows; ++r)
            for (int c = 1; c <= screen_columns; ++c) {
                int a = screen_cell(model.screen, r, c)[1];
                // Without colours only the blink bit can change the pen.
                if (form.caps->colour == ColourForm::none) a &= 0x80;
                if (a != pen) ++changes, pen = a;
            }
        TerminalView view{};
        std::string out = render(model, view, *form.caps);
        EXPECT_EQ(sgrs_of(out).size(), changes);
        Terminal t;
        t.apply(out);
        // Left out for the colourless form, whose cells stay in the terminal's own colours, -1 in
        // Terminal, and so cannot equal the model's attributes.
        if (form.caps->colour != ColourForm::none) expect_shows(t, model, *form.caps);
    }
}

// render_frame adds to what the caller holds: the backend gathers a whole
// frame in one string and writes it at once.
TEST(RenderFrame, AppendsToTheCallersString) {
    for (const TerminalCaps* caps : {&xterm_caps, &direct_caps}) {
        Console model = fresh_console();
        set_cell(model, 3, 4, 'a', 0x1E);
        // Two views in the same initial state: the first call updates its view, and the comparison
        // needs a full frame again.
        TerminalView fresh{}, view{};
        std::string out = "held";
        render_frame(model, view, *caps, out);
        EXPECT_EQ(out, "held" + render(model, fresh, *caps));
    }
}

TEST(RenderFrame, RandomModelsRoundTrip) {
    const TerminalCaps* const all_caps[] = {&xterm_caps,  &linux_caps, &plain_caps, // bold brights
                                            &direct_caps, &bce_caps,   &direct_bce_caps};
    // A fixed seed, so that a failing frame comes up again when the test is repeated with the same
    // standard library.
    std::mt19937 rng(20240611);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<>(low, high)(rng); };
    for (const TerminalCaps* caps : all_caps) {
        // Model, view and terminal live through all 150 frames, so a mistake in what the view
        // remembers can surface in a later frame.
        Console model = fresh_console();
        TerminalView view{};
        Terminal t;
        for (int frame = 0; frame < 150; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            // About one frame in four is heavily changed and may cover the screen; the others have
            // few changes, where jumps and gaps matter.
            int changes = pick(0, 3) == 0 ? pick(0, 2000) : pick(0, 12);
            for (int i = 0; i < changes; ++i) {
                int r = pick(1, screen_rows), c = pick(1, screen_columns);
                // Runs in a few attributes, like a real screen, and any
                // byte; long runs of blanks now and then.
                const bool blanks = pick(0, 3) == 0;
                // Up to 40 blanks, so that there are runs on both sides of the point where erasing
                // pays.
                int run = blanks ? pick(1, 40) : pick(1, 6);
                int attribute =
                    pick(0, 3) == 0 ? pick(0, 255) : std::vector{7, 0x1E, 0x70}[pick(0, 2)];
                // Cuts the run at column 80, since a cell belongs to its own row. Blanks are a
                // random mix of codes 0 and 32, which must be treated alike.
                for (int k = 0; k < run && c + k <= screen_columns; ++k)
                    set_cell(model, r, c + k, blanks ? pick(0, 1) * ' ' : pick(0, 255), attribute);
            }
            // Includes column 81, the pending wrap.
            place_cursor(model, pick(1, screen_rows), pick(1, screen_columns + 1));
            if (pick(0, 4) == 0) model.state.cursor_visible = !model.state.cursor_visible;
            if (pick(0, 4) == 0) model.state.cursor_start = pick(0, 7);
            if (pick(0, 20) == 0) {
                // Stands for a command having used the terminal: both sides lose their knowledge
                // at once.
                forget_view(view);
                t.scramble();
            }
            std::string out = render(model, view, *caps);
            t.apply(out);
            expect_shows(t, model, *caps);
            EXPECT_EQ(render(model, view, *caps), "") << "a second frame of the same model";
            // Ends the test at the first bad frame, as the frames after it build on a terminal
            // that is already wrong.
            ASSERT_FALSE(testing::Test::HasFailure());
        }
    }
}

TEST(RenderSizeNotice, OneLineClippedToTheWidth) {
    // The text gives columns before rows, while the call takes rows first. It is 65 characters
    // long, so it fits into 70 and 79 columns and loses its end at 40.
    const std::string line = "qlabels: 80 x 25 needed, not 70 x 20; please enlarge the terminal";
    const struct Case {
        int rows, columns;
        std::string expected;
    } cases[] = {
        {20, 70, "\x1b[0m\x1b[H\x1b[2J" + line},
        {24, 40, "\x1b[0m\x1b[H\x1b[2J" + std::string("qlabels: 80 x 25 needed, not 40 x 24; pl")},
        {30, 79,
         "\x1b[0m\x1b[H\x1b[2Jqlabels: 80 x 25 needed, not 79 x 30; please enlarge the terminal"},
        {0, 0, "\x1b[0m\x1b[H\x1b[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        std::string out;
        // At width 0 nothing of the text remains and only the reset and the clear are sent.
        render_size_notice(c.rows, c.columns, out);
        EXPECT_EQ(out, c.expected);
    }
}

// The last frame on a terminal smaller than the screen: what fits, on a
// cleared terminal, and the cursor where the shell's prompt comes.
TEST(RenderClipped, WhatFitsAndThePromptBelowIt) {
    Console model = fresh_console();
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_columns; ++c)
            // Text in a few colours between long runs of blanks.
            set_cell(model, r, c, c % 30 < 12 ? 'a' + (r + c) % 26 : ' ',
                     c < 40 ? 0x1E : 0x30 + r % 2);
    model.state.cursor_visible = true;
    const struct Case {
        const char* name;
        int rows, columns;
        int model_row, model_column;
        int row, column; // where the cursor ends
        // The cursor keeps its place if that lies on the terminal. Otherwise it goes to column 1
        // of the row below the cells: row 26 on a terminal of 30 rows, while on one of 25 or fewer
        // that row has to be made by scrolling.
        bool scrolled;   // a line feed on the last row moved the cells up one
    } cases[] = {
        {"the cursor within", 20, 70, 10, 1, 10, 1, false},
        {"the cursor's row below the terminal", 8, 70, 10, 1, 8, 1, true},
        {"the cursor's column beyond it", 20, 40, 10, 60, 20, 1, true},
        {"one row short", 24, 80, 25, 1, 24, 1, true},
        {"wider: 80 columns drawn, the cursor on column 80", 20, 100, 12, 81, 12, 80, false},
        {"taller and narrower: the row below the cells", 30, 70, 10, 75, 26, 1, false},
    };
    for (const TerminalCaps* caps : {&xterm_caps, &bce_caps})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (caps == &bce_caps ? ", bce" : ""));
            place_cursor(model, c.model_row, c.model_column);
            std::string out;
            render_clipped(model, c.rows, c.columns, *caps, out);
            EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[H\x1b[2J")) << "cleared first";
            // Takes the case's own size, so any move or erase beyond the small terminal is a
            // failure.
            Terminal t(c.rows, c.columns);
            t.apply(out);
            const int shift = c.scrolled ? 1 : 0;
            for (int r = 1; r <= c.rows; ++r)
                for (int col = 1; col <= std::min(c.columns, grid_columns); ++col) {
                    // After a scroll each terminal row shows the model's next one. With 8 rows,
                    // row 1 shows model row 2 and row 7 shows row 8; row 8 would be model row 9,
                    // which was not drawn, and must be blank.
                    const int model_row = r + shift;
                    const bool drawn = model_row <= std::min(c.rows, screen_rows) &&
                                       col <= std::min(c.columns, screen_columns);
                    std::string glyph = " ";
                    // Also holds for the row a scroll brings in, so the pen must be reset before
                    // the line feed or the prompt's row would be coloured.
                    int attribute = -1; // cleared, in the terminal's own colours
                    if (drawn) {
                        const std::uint8_t* cell = screen_cell(model.screen, model_row, col);
                        glyph = cp437_utf8[cell[0]];
                        attribute = cell[1];
                    }
                    if (t.glyph[r - 1][col - 1] != glyph ||
                        t.attribute[r - 1][col - 1] != attribute) {
                        ADD_FAILURE()
                            << "row " << r << " col " << col << ": \"" << t.glyph[r - 1][col - 1]
                            << "\" in " << t.attribute[r - 1][col - 1] << ", expected \"" << glyph
                            << "\" in " << attribute;
                        // Ends the outer loop, while the break leaves the inner one.
                        r = c.rows; // one failure a case
                        break;
                    }
                }
            EXPECT_EQ(t.row, c.row);
            EXPECT_EQ(t.column, c.column);
            EXPECT_EQ(t.pen(), -1) << "the pen reset for the prompt";
        }
}

} // namespace
