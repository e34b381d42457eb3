/*
 * Builds blocking key reads from a poll that never blocks, showing the screen before each wait.
 */
#include "screen/keyboard.h"

#include "screen/backend.h"
#include "screen/console.h"
#include "screen/ending.h"
#include "screen/key_codes.h"

std::string poll_key() {
    std::string key = poll_key_raw();
    if (key.size() == 1 && key[0] == key_break) break_ending();
    return key;
}

std::string next_key() {
    for (;;) {
        std::string key = poll_key();
        if (!key.empty()) return key;
        // The wait may end without a whole key, hence the new poll.
        wait_for_input();
    }
}

std::string next_key_raw() {
    for (;;) {
        std::string key = poll_key_raw();
        if (!key.empty()) return key;
        wait_for_input();
    }
}

char wait_key() {
    // The index is valid because next_key returns only non-empty keys.
    return next_key()[0];
}

void wait_for_input() {
    present();
    if (!backend->wait_for_input()) hang_up_ending();
}
