// A driver's PPD as a queue's media: each page size by the driver's own
// name and words, its printable area, whether it is fed without cuts, the
// range of sizes of its own, and the size loaded (the user's or queue's
// options, else the PPD's default). Read from a file, so the sizes of
// every model a driver ships can be read as they are without a server.
#pragma once

#include <string>

#include <cups/cups.h>

#include "qlprint/print/queue_media.h"

// Fills queue's media, custom range and default media from the PPD at
// path, the options (PageSize or media) choosing the size loaded where
// they name one. False when the file is no PPD, or one the server made
// from a driverless printer's own answer (whose sizes the server's own
// names tell better); queue is then unchanged.
bool read_ppd_media(const std::string& path, Queue& queue, int num_options = 0,
                    cups_option_t* options = nullptr);

// Whether a size is a roll or tape fed without cuts, as the driver's
// words for it say ("Continuous", "Banner", "TZ Tape", a width alone
// such as "62mm"), or the print server's name ("roll_...").
bool is_continuous_media(const std::string& name, const std::string& text);
