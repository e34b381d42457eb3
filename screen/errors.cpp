/*
 * Raising throws the number with its place; the text is looked up only when a report asks for it.
 */
#include "screen/errors.h"

namespace {

struct ErrorText {
    int number;
    const char* text;
};

constexpr ErrorText error_texts[] = {
    {error_illegal_call, "Illegal function call"},
    {error_out_of_memory, "Out of memory"},
    {error_bad_file_number, "Bad file name or number"},
    {error_file_not_found, "File not found"},
    {error_file_already_open, "File already open"},
    {error_device_io, "Device I/O error"},
    {error_disk_full, "Disk full"},
    {error_bad_file_name, "Bad file name"},
    {error_too_many_files, "Too many files"},
    {error_permission_denied, "Permission denied"},
    {error_disk_not_ready, "Disk not ready"},
    {error_disk_media, "Disk-media error"},
    {error_path_access, "Path/File access error"},
    {error_path_not_found, "Path not found"},
};

} // namespace

// `where` is kept as a bare pointer, so it must outlive the handling of the exception, as a string
// literal does.
void raise_error(int number, const char* where) {
    if (number <= 0 || number > 255) number = error_illegal_call;
    throw NumberedError{number, where};
}

const char* error_text(int number) {
    for (const ErrorText& e : error_texts)
        if (e.number == number) return e.text;
    // Numbers from 1 to 255 pass raise_error even without a text; error_abort, 1, is one that ends
    // here.
    return "Unprintable error";
}
