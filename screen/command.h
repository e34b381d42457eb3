// Running a command line through the command interpreter.
#pragma once

#include <string_view>

// The longest command line the interpreter takes.
constexpr int command_max_length = 124;

// How the interpreter ended: its exit status, or the signal that ended it
// (then `exit_status` is -1 and `signal` not 0).
struct CommandOutcome {
    int exit_status;
    int signal;
};

// Exit status 0.
bool command_succeeded(const CommandOutcome& outcome);

// Runs `command` (code page 437 text, handed over in UTF-8) as
// `interpreter -c command`, the interpreter named by COMSPEC, else /bin/sh,
// waits for it and returns how it ended. A command of more than 124
// characters raises 5 and runs nothing; an interpreter that cannot be
// started raises 7 for want of memory, else 5. While it runs the terminal
// is the user's, in the user's own modes with the cursor shown, and SIGINT
// and SIGQUIT reach only the command. Afterwards, when it succeeded, the
// screen is repainted in full; when it failed, what it wrote stays on the
// screen and only what the model changes is drawn over it. The colours are
// kept, and a cursor left on row 25 is followed by a line break.
CommandOutcome run_command(std::string_view command);

// As above, the length checked on `command` while the interpreter receives
// `shell_text`: the same command with parts of it quoted for the
// interpreter. A `path_first` that is not empty is put before the
// command's PATH (and only the command's).
CommandOutcome run_command(std::string_view command, std::string_view shell_text,
                           std::string_view path_first = {});
