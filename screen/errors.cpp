#include "screen/errors.h"

namespace {

struct ErrorText {
    int number;
    const char* text;
};

constexpr ErrorText error_texts[] = {
    {5, "Illegal function call"},
    {7, "Out of memory"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

} // namespace

void raise_error(int number, const char* where) {
    if (number <= 0 || number > 255) number = error_illegal_call;
    throw NumberedError{number, where};
}

const char* error_text(int number) {
    for (const ErrorText& e : error_texts)
        if (e.number == number) return e.text;
    return "Unprintable error";
}
