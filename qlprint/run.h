// One run of the print program, from its arguments to the PDF and the
// printer.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "qlprint/settings/settings.h"

// Where the PDF goes when QLPRINT_PDF names no path.
constexpr const char* default_pdf_path = "labels.pdf";

// Exit statuses: the PDF was written (and printed, with a printer named;
// reports may have been shown); the PDF was written but the printer
// refused it; one line on err says why nothing was written; or the PDF
// was written and the user, shown its first page, said not to print it.
constexpr int status_printed = 0;
constexpr int status_printer_failed = 1;
constexpr int status_failed = 2;
constexpr int status_not_printed = 3;

// What the run reads from its environment; null for a variable not set.
struct Environment {
    const char* pdf_path = nullptr; // QLPRINT_PDF
    const char* lpdest = nullptr;   // LPDEST
    const char* printer = nullptr;  // PRINTER
    const char* wait = nullptr;     // QLPRINT_WAIT
    const char* term = nullptr;     // TERM, for --show
    std::FILE* out = stdout;        // where --list-stock, --help and --version print
    SettingsEnvironment settings;
};

// The mode words, taken only as the first argument: anything else there
// is the job file.
constexpr const char* list_stock_word = "--list-stock";
constexpr const char* calibrate_word = "--calibrate"; // [STOCK]
constexpr const char* printers_word = "--printers";
constexpr const char* help_word = "--help";
constexpr const char* version_word = "--version";

// Runs qlprint with args (those after the program's name): the PDF, then
// the printer if one is named. Reports and failures go to err; with any
// of them and input_fd a terminal, waits for Enter as QLPRINT_WAIT says.
int run_qlprint(const std::vector<std::string>& args, const Environment& environment,
                std::FILE* err, int input_fd);

// The PDF only, never waiting; pdf_path_env is QLPRINT_PDF's value or null.
int run_qlprint(const std::vector<std::string>& args, const char* pdf_path_env, std::FILE* err);
