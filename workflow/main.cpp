// qlabels: the address entry step, ending on the closing screen.
#include <string>
#include <vector>

#include "editor/edit_lines.h"
#include "screen/ending.h"
#include "screen/errors.h"
#include "terminal/terminal.h"
#include "workflow/entry_area.h"
#include "workflow/screens.h"

int main() {
    start_terminal();
    try {
        draw_entry_area();
        std::vector<std::string> label_lines = empty_address_lines();
        int current_row = address_first_row;
        int start_column = address_start_column;
        int insert_mode = 1;
        edit_lines(label_lines, current_row, start_column, insert_mode);
    } catch (const NumberedError& e) {
        // Esc in the editor leads to the closing screen; any other error
        // has no handler here.
        if (e.number != error_abort) fatal_report(e);
    }
    show_closing_screen();
}
