/*
 * Paints the title screen, opens the entry window over it and sizes the address lines to be typed
 * there.
 */
#include "workflow/entry_area.h"

#include "makewind/make_window.h"
#include "screen/console.h"
#include "workflow/screens.h"

void draw_entry_area() {
    set_color(14, 1);
    clear_screen();
    show_title_screen();
    // make_window writes explode and shadow back, so all ten are set here.
    int top_row = 9, left_column = 15, bottom_row = 14, right_column = 65;
    int frame_style = 0, foreground = 0, background = 3, explode = 1, shadow = 0;
    std::string title;
    make_window(top_row, left_column, bottom_row, right_column, frame_style, foreground, background,
                explode, shadow, title);
    set_color(0, 3);
    // Labels must end before column 35, where the fields start: the longest, 16 characters, ends
    // at 31. The widest field, 30 characters, ends at 64, within the window.
    move_cursor(10, 16);
    put_line("Name: ");
    move_cursor(11, 16);
    put_line("Address: ");
    move_cursor(12, 16);
    put_line("City, State  ZIP");
}

std::vector<std::string> empty_address_lines() {
    std::vector<std::string> lines;
    for (int width : address_widths)
        lines.push_back(std::string(width, '\0'));
    return lines;
}
