#include "screen/ending.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "screen/backend.h"
#include "screen/console.h"
#include "screen/textfile.h"

namespace {

// Pause before the final key wait, so that a key still held down when the
// report appears does not end it unseen.
constexpr std::int64_t report_pause_us = 300'000;

void close_quietly() {
    try {
        close_file();
    } catch (const NumberedError&) {
        discard_file(); // the program is ending anyway: no half a job is left
    }
}

// The keyboard buffer emptied, then one key awaited without echo. Ctrl+C is
// a key like any other here.
void wait_for_any_key() {
    while (!poll_key_raw().empty()) {
    }
    for (;;) {
        if (!poll_key_raw().empty()) return;
        present();
        if (!backend->wait_for_input()) hang_up_ending();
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
    wait_for_any_key();
    put_text_plain("\n");
    present();
    backend->exit_program(1);
    std::abort(); // a backend's exit never returns
}

} // namespace

void fatal_report(const NumberedError& error) {
    put_text_plain("\n");
    put_text_plain(std::string(error_text(error.number)) + " in " + error.where);
    hit_any_key();
}

void break_ending() {
    put_text_plain("*Break*");
    hit_any_key();
}

void end_program(int status) {
    close_quietly();
    present();
    backend->exit_program(status);
    std::abort();
}

void hang_up_ending() {
    close_quietly();
    backend->hang_up();
    std::abort();
}
