// How a failing system call of the file facility or of run_command becomes
// a numbered error: one table, keyed by the operation and errno.
#pragma once

enum class SystemOperation {
    create_file,
    write_file, // write_line
    close_file, // as write_file
    delete_file,
    start_command,
};

// The error number for `error` (an errno value) from `operation`: 57, the
// drive's fault, for an errno the table does not name (5 for a command
// that cannot be started).
int system_error_number(SystemOperation operation, int error);

// Raises that number, `where` the operation's name ("write_line").
[[noreturn]] void raise_system_error(SystemOperation operation, int error, const char* where);
