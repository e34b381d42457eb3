// The labels drawn with Pango and cairo into a PDF, fonts embedded: one
// label a page on the roll, a sheet a page on sheet stock.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "qlprint/diagnostics.h"
#include "qlprint/input/job_file.h"
#include "qlprint/print/queue_media.h"
#include "qlprint/render/fonts.h"
#include "qlprint/settings/options.h"
#include "qlprint/settings/settings.h"

// What the printer is told of the pages: where the text lies on them, for
// its margins; on a continuous roll each page's length and the least
// room below the text on any page (each page as long as its label).
struct Rendered {
    TextBox text;
    std::vector<double> lengths;
    double room_below = std::numeric_limits<double>::infinity();
};

// Writes the job's labels to the PDF at pdf_path, whole or not at all,
// on the stock and with the offsets of settings.
Rendered render_labels(const Job& job, const Options& options, const Settings& settings,
                       const std::string& pdf_path, Reports& reports);
