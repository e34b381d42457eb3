// Running a command line through the command interpreter.
#pragma once

#include <string_view>

// The longest command line the interpreter takes.
constexpr int command_max_length = 124;

// Runs `command` (code page 437 text, handed over in UTF-8) as
// `interpreter -c command`, the interpreter named by COMSPEC, else /bin/sh,
// and waits for it; its exit status is not examined. A command of more than
// 124 characters raises 5 and runs nothing; an interpreter that cannot be
// started raises 7 for want of memory, else 5. While it runs the terminal
// is the user's, in the user's own modes with the cursor shown, and SIGINT
// and SIGQUIT reach only the command. Afterwards the screen is repainted in
// full, in the colours kept, and a cursor left on row 25 is followed by a
// line break.
void run_command(std::string_view command);

// As above, the length checked on `command` while the interpreter receives
// `shell_text`: the same command with parts of it quoted for the
// interpreter.
void run_command(std::string_view command, std::string_view shell_text);
