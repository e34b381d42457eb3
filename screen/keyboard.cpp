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

char wait_key() {
    for (;;) {
        std::string key = poll_key();
        if (!key.empty()) return key[0];
        wait_for_input();
    }
}

void wait_for_input() {
    present();
    if (!backend->wait_for_input()) hang_up_ending();
}
