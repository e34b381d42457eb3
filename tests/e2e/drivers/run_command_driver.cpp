// Runs one command on the real terminal as the flow runs the print command:
// a blue screen with text on rows 2, 24 and 25 and the cursor on row ROW,
// then the command (or the print command for a font), "after" at the
// cursor, a key wait and the normal end. An error is the fatal report.
//
//   run_command_driver ROW command TEXT
//   run_command_driver ROW print FONT
#include <cstdlib>
#include <string_view>

#include "screen/command.h"
#include "screen/console.h"
#include "screen/ending.h"
#include "screen/errors.h"
#include "screen/keyboard.h"
#include "terminal/terminal.h"
#include "workflow/print_command.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string_view mode = argv[2];
    start_terminal();
    try {
        set_color(14, 1);
        clear_screen();
        move_cursor(2, 1);
        put_text("before the command");
        move_cursor(24, 1);
        put_text("row 24");
        move_cursor(25, 1);
        put_text("row 25");
        move_cursor(std::atoi(argv[1]), 1);
        if (mode == "print")
            run_print_command(argv[3]);
        else
            run_command(argv[3]);
        put_text("after");
    } catch (const NumberedError& e) {
        fatal_report(e);
    }
    wait_key();
    end_program();
}
