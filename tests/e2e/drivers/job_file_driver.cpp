// Writes a job file on the real terminal under a file size limit: the limit
// set to LIMIT bytes, name.fil created in the current directory, LINES lines
// of 98 characters written and the file closed, then "written", a key wait
// and the normal end. An error is the fatal report. With "pause", the
// driver shows "writing" and waits for a key before the close, so that the
// file can be caught half written.
//
//   job_file_driver LIMIT LINES [pause]
#include <cstdlib>
#include <string>
#include <sys/resource.h>

#include "screen/console.h"
#include "screen/ending.h"
#include "screen/errors.h"
#include "screen/keyboard.h"
#include "screen/textfile.h"
#include "terminal/terminal.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::strtoull(argv[1], nullptr, 10);
    setrlimit(RLIMIT_FSIZE, &limit);
    start_terminal();
    try {
        set_color(14, 1);
        clear_screen();
        create_file("name.fil");
        for (int i = std::atoi(argv[2]); i > 0; --i)
            write_line(std::string(98, 'x'));
        if (argc == 4) {
            put_text("writing");
            wait_key();
        }
        close_file();
        put_text("written");
    } catch (const NumberedError& e) {
        fatal_report(e);
    }
    wait_key();
    end_program();
}
