// The hidden temporary files of a run that a signal ending the process
// would leave behind: while any is kept here, a handler removes them all
// and the process then dies by the signal, as it would have without the
// handler. Every signal whose default action ends the process is caught:
// those sent from a terminal or by kill, the crashes (SIGSEGV, SIGBUS,
// SIGABRT, SIGFPE, SIGILL), the limits (SIGXCPU) and the real-time
// signals. A signal the run was started with ignored stays ignored. The
// terminal, while the run has it in a mode of its own, is given its modes
// back the same way.
#pragma once

#include <csignal>
#include <termios.h>

// The signals held off while a file is created or put in place, so none
// comes between the file and its record here.
struct HeldSignals {
    sigset_t before;
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
};

// SIGXFSZ ignored: a write past the file size limit then fails with EFBIG
// and is reported as any failed write, its temporary removed, in place of
// ending the process.
void ignore_file_size_signal();

// Whether SIGXFSZ had its default action before it was ignored: then a
// program the run starts (lp) gets it back, as an ignored signal stays
// ignored across exec.
bool file_size_signal_was_default();

// Keeps path (copied now, so the handler reads only memory of its own) to
// be removed on a fatal signal; the slot to forget it by, or -1 when the
// path is too long or every slot is taken. Call with the signals held.
int remove_on_signal(const char* path);

// Forgets the slot's path; with none left the handlers are taken away.
// Call with the signals held.
void forget_on_signal(int slot);

// Keeps the terminal's modes to be set again on fd by a fatal signal, while
// the run has changed them; forget_terminal_on_signal once they are back.
// Call both with the signals held.
void restore_terminal_on_signal(int fd, const termios& modes);
void forget_terminal_on_signal();

// Keeps bytes that end what is being written to the terminal on fd (a
// picture's control string, its colours), written by a fatal signal
// meanwhile; forget_ending_on_signal once it is written. Call both with
// the signals held.
void end_drawing_on_signal(int fd, const char* bytes);
void forget_ending_on_signal();
