// The labels drawn with Pango and cairo into a PDF whose page is one label,
// fonts embedded.
#pragma once

#include <optional>
#include <string>

#include "qlprint/diagnostics.h"
#include "qlprint/job_file.h"
#include "qlprint/options.h"

// The font of the option text: a Pango font description ("Times New Roman
// Bold 12"), "Sans" where it names no family; empty text is the default.
struct FontChoice {
    std::string description; // what the text engine is given, without a size
    std::optional<double> size;
};

// Fails, naming +fo, when a size is given outside the size range.
FontChoice choose_font(const std::string& text);

// Writes the job's labels to the PDF at pdf_path, whole or not at all.
void render_labels(const Job& job, const Options& options, const std::string& pdf_path,
                   Reports& reports);
