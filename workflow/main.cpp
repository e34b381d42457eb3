// qlabels: the address entry step.
#include <string>
#include <vector>

#include "editor/edit_lines.h"
#include "screen/console.h"
#include "screen/terminal.h"

namespace {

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

} // namespace

int main() {
    start_terminal();
    try {
        draw_entry_area();
        std::vector<std::string> label_lines = {std::string(25, '\0'), std::string(25, '\0'),
                                                std::string(30, '\0')};
        int current_row = 10;
        int start_column = 35;
        int insert_mode = 1;
        edit_lines(label_lines, current_row, start_column, insert_mode);
    } catch (const NumberedError& e) {
        if (e.number != error_abort) fatal_report(e);
    }
    end_program();
}
