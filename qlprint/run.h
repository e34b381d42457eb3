// One run of the print program, from its arguments to the PDF.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Where the PDF goes when QLPRINT_PDF names no path.
constexpr const char* default_pdf_path = "labels.pdf";

// Exit statuses: the PDF was written (reports may have been printed), or
// one line on err says why nothing was written.
constexpr int status_printed = 0;
constexpr int status_failed = 2;

// Runs qlprint with args (those after the program's name); pdf_path_env is
// QLPRINT_PDF's value or null. Reports and the failure go to err.
int run_qlprint(const std::vector<std::string>& args, const char* pdf_path_env, std::FILE* err);
