#include "workflow/entry_area.h"

#include "screen/console.h"

void draw_entry_area() {
    set_color(14, 1);
    clear_screen();
    set_color(0, 3);
    for (int row = 8; row <= 15; ++row) {
        move_cursor(row, 14);
        put_text(std::string(53, ' '));
    }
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
