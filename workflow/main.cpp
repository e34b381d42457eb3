// qlabels: the address entry step.
#include "screen/console.h"
#include "screen/terminal.h"

int main() {
    start_terminal();
    try {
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
        move_cursor(10, 35);
        set_cursor_shape(1, 7);
        for (;;) {
            std::string key = poll_key();
            if (key.empty()) {
                wait_for_input();
            } else if (key == "\x1b") {
                break;
            } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32) {
                put_text(key);
            }
        }
    } catch (const NumberedError& e) {
        fatal_report(e);
    }
    end_program();
}
