// Keeping the messages on the screen: the label program shows its closing
// screen the moment qlprint returns, so whatever qlprint told the terminal
// would be gone before anyone read it. With something to tell and a
// terminal to read from, qlprint waits for Enter.
#pragma once

#include <cstdio>

enum class WaitMode {
    messages, // after any message (the default)
    errors,   // not for a message that says only which font was used instead
    never,
};

// QLPRINT_WAIT's value: "messages", "errors" or "never"; unset or anything
// else is the default.
WaitMode wait_mode(const char* value);

// Whether value is one of those words, or unset or empty: anything else
// gets a note, so a misspelt setting is not taken for the default unseen.
bool is_wait_mode(const char* value);

// What a run told: messages of any kind, and whether any was more than a
// notice.
struct Told {
    bool anything = false;
    bool errors = false;
};

bool should_wait(WaitMode mode, const Told& told);

// Asks for Enter on err and reads input_fd until a line ends (or the input
// does). Keys typed before the question are dropped, so none of them
// answers it unseen.
void wait_for_enter(int input_fd, std::FILE* err);
