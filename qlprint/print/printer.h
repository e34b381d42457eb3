// Sending the PDF to a printer: the destination the print system itself
// would choose from the environment, and the lp command that takes the job.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The destination LPDEST names, or else PRINTER; none for PRINTER=lp, which
// the print system ignores as the old default name, nor for empty values.
std::optional<std::string> print_destination(const char* lpdest, const char* printer);

// A page of width x length as the printer is told it: a standard size by
// its name ("Letter", "A4", "iso_a5_148x210mm"), any other as
// "Custom.4x1in".
std::string media_name(double width, double length);

// A size of the queue's own in millimetres, as CUPS takes it:
// "Custom.62x40.48mm", to a hundredth of a millimetre.
std::string custom_media_name(double width, double length);

// The lp command line that prints pdf_path on destination on the media
// named (the queue's own name for the page's size, or media_name's); only
// its pages first to last (from 1) where first is given.
std::vector<std::string> lp_command(const std::string& destination, const std::string& media,
                                    const std::string& pdf_path, int first = 0, int last = 0);

// Runs argv (argv[0] looked up on PATH, no shell) with its input from
// /dev/null; empty when it succeeded, else what went wrong in one line:
// its own output, or why it could not run, and its exit status.
std::string run_print_command(const std::vector<std::string>& argv);
