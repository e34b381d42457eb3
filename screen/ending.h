// The ways the program ends: the fatal report, the Break, the normal end
// and the hang-up. Each closes an open file first.
#pragma once

#include "screen/errors.h"

// The report of an error that no handler takes, then the program ends with
// status 1.
[[noreturn]] void fatal_report(const NumberedError& error);

// The Break ending: "*Break*" at the cursor, then as the fatal report ends.
[[noreturn]] void break_ending();

// The normal end: the screen stays as drawn, status 0 (or `status`, after
// a failure the user was told of).
[[noreturn]] void end_program(int status = 0);

// The terminal has gone away: the program ends as SIGHUP ends it, without
// waiting for anything.
[[noreturn]] void hang_up_ending();
