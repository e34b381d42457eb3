// What the print server has, for the listings: --printers, and the stocks
// a queue can print at the end of --list-stock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qlprint/stock/database.h"

// --printers: each queue, its model, its media (the default marked) and
// the stocks of stocks that fit each size.
std::string printers_text(const std::vector<const Stock*>& stocks);

// --list-stock's last lines: the stocks of the built-in, own and database
// that destination (else the default queue) can print; nothing where no
// print server answers.
std::string queue_fits(std::optional<std::string> destination, const std::vector<Stock>& own,
                       const Database& database);
