// The template database installed on this machine (Debian's glabels-data),
// for the tests that print its templates: whether it is there, what makes
// qlprint read it, a calibration page of one of its stocks, and whether
// two stocks have the same cells.
#pragma once

#include <string>

#include "qlprint/stock/stock.h"
#include "tests/qlprint/qlprint_helpers.h"
#include "tests/support/files.h"

extern const char* const system_templates;
extern const EnvVars system_data; // XDG_DATA_DIRS with the system's database

bool have_system_templates();

// qlprint --calibrate STOCK in dir with the system's database, the page
// written to dir/cal.pdf.
RunResult run_calibration(const ScratchDir& dir, const std::string& stock);

// Whether two stocks' labels are of one size in the same grids.
bool same_grids(const Stock& a, const Stock& b);
