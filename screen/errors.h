// Numbered errors: raised as exceptions, reported by number.
#pragma once

struct NumberedError {
    int number;
    const char* where; // the operation that raised it
};

constexpr int error_abort = 1;
constexpr int error_illegal_call = 5;
constexpr int error_out_of_memory = 7;

// The file and drive errors: the job file raises them itself, or from the
// errno of a failing system call (file_errors.h); the main flow shows some
// of them a message of its own.
constexpr int error_bad_file_number = 52;
constexpr int error_file_not_found = 53;
constexpr int error_file_already_open = 55;
constexpr int error_device_io = 57;
constexpr int error_disk_full = 61;
constexpr int error_bad_file_name = 64;
constexpr int error_too_many_files = 67;
constexpr int error_permission_denied = 70;
constexpr int error_disk_not_ready = 71;
constexpr int error_disk_media = 72;
constexpr int error_path_access = 75;
constexpr int error_path_not_found = 76;

// Raises `number` (0, negatives and numbers above 255 become 5).
[[noreturn]] void raise_error(int number, const char* where = "raise_error");

// "Illegal function call" and the like; "Unprintable error" for a number
// without a text.
const char* error_text(int number);
