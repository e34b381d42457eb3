// Numbered errors: raised as exceptions, reported by number.
#pragma once

#include <string>

struct NumberedError {
    int number;
    const char* where; // the operation that raised it
};

// Raises `number` (0, negatives and numbers above 255 become 5).
[[noreturn]] void raise_error(int number, const char* where = "raise_error");

constexpr int error_abort = 1;
constexpr int error_illegal_call = 5;

// "Illegal function call" and the like; "Unprintable error" for a number
// without a text.
const char* error_text(int number);

// The report of an error that no handler takes, then the program ends with
// status 1.
[[noreturn]] void fatal_report(const NumberedError& error);

// The Break ending: "*Break*" at the cursor, then as the fatal report ends.
[[noreturn]] void break_ending();

// The normal end: an open file is closed, the screen stays as drawn.
[[noreturn]] void end_program();
