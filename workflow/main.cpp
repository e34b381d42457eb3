// qlabels: the address entry step.
#include <string>
#include <vector>

#include "editor/edit_lines.h"
#include "screen/ending.h"
#include "screen/errors.h"
#include "terminal/terminal.h"
#include "workflow/entry_area.h"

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
        if (e.number != error_abort) fatal_report(e);
    }
    end_program();
}
