#include "screen/errors.h"

#include <string>

#include "screen/backend.h"
#include "screen/console.h"
#include "screen/textfile.h"

namespace {

// Pause before the final key wait, so that a key still held down when the
// report appears does not end it unseen.
constexpr std::int64_t report_pause_us = 300'000;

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

void close_quietly() {
    try {
        close_file();
    } catch (const NumberedError&) {
        // The program is ending anyway; a failing close changes nothing.
    }
}

// The common ending of the fatal report and the Break.
[[noreturn]] void hit_any_key() {
    put_text_plain("\n");
    close_quietly();
    put_text_plain("\n");
    put_text_plain("Hit any key to return to system");
    present();
    backend->sleep_until_us(backend->now_us() + report_pause_us);
    while (!poll_key_raw().empty()) {
    }
    while (poll_key_raw().empty())
        wait_for_input();
    put_text_plain("\n");
    backend->exit_program(1);
}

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

void fatal_report(const NumberedError& error) {
    put_text_plain("\n");
    put_text_plain(std::string(error_text(error.number)) + " in " + error.where);
    hit_any_key();
}

void break_ending() {
    put_text_plain("*Break*");
    hit_any_key();
}

void end_program() {
    close_quietly();
    backend->exit_program(0);
}
