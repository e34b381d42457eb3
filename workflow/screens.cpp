/*
 * Draws the opening and closing screens through a current colour and cursor that carry over from
 * call to call. The closing screen ends the program, so nothing placed after a call to it runs.
 */
#include "workflow/screens.h"

#include "screen/console.h"
#include "screen/ending.h"
#include "screen/numbers.h"

namespace {

// The key-help line in its nine pieces; together they fill row 25 exactly.
const char* const key_help_pieces[] = {
    "CURSOR KEYS:<",
    "\x18", // up
    "> <",
    "\x19", // down
    "> <",
    "\x1b", // left
    "> <",
    "\x1a", // right
    "> <INS> <DEL> <HOME> <END> <PGUP> <PGDN> ;<ESC> aborts",
};

const char* const maker_name = "Marrowgate Label Works";
const char* const contact_lines[] = {
    "Ambrose K. Tindlebury",
    "Marrowgate Label Works",
    "P.O. Box 0000",
    "Fernhollow Springs, ZZ 00000",
};

} // namespace

void show_title_screen() {
    set_color(15, 4);
    move_cursor(2, 28);
    put_text("Quillotype Address Labels");
    move_cursor(25, 1);
    for (const char* piece : key_help_pieces)
        put_text(piece);
}

void print_centered(float& row, std::string& text) {
    // Single precision throughout, as the column formula is defined.
    const float column =
        static_cast<float>(floor_of((80.0f - static_cast<float>(text.size())) / 2.0f));
    const int r = nearest_integer(row);
    const int c = nearest_integer(column);
    move_cursor(r, c);
    put_text(text);
}

void show_closing_screen(int exit_status) {
    set_color(14, 1);
    clear_screen();
    set_color(16, 3); // black, blinking, on cyan
    float row = 1;
    std::string banner = std::string(" \xFE ") + maker_name + " \xFE ";
    print_centered(row, banner);
    // Without this the banner's blinking colours would carry into the note and the contact lines.
    set_color(14, 1);
    move_cursor(3, 5);
    put_line("Thank you for using Quillotype Address Labels utility. I hope you");
    move_cursor(4, 5);
    put_line("continue to use it.");
    int contact_row = 6;
    for (const char* line : contact_lines) {
        move_cursor(contact_row++, 30);
        put_line(line);
    }
    end_program(exit_status);
}
