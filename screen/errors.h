// Numbered errors: raised as exceptions, reported by number.
#pragma once

struct NumberedError {
    int number;
    const char* where; // the operation that raised it
};

constexpr int error_abort = 1;
constexpr int error_illegal_call = 5;

// Raises `number` (0, negatives and numbers above 255 become 5).
[[noreturn]] void raise_error(int number, const char* where = "raise_error");

// "Illegal function call" and the like; "Unprintable error" for a number
// without a text.
const char* error_text(int number);
