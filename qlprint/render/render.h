// The labels drawn with Pango and cairo into a PDF, fonts embedded: one
// label a page on the roll, a sheet a page on sheet stock; and the
// preview beside it when the settings ask for one.
#pragma once

#include <string>

#include "qlprint/diagnostics.h"
#include "qlprint/input/job_file.h"
#include "qlprint/layout/label_box.h"
#include "qlprint/render/fonts.h"
#include "qlprint/render/label_pages.h"
#include "qlprint/settings/settings.h"

// What the labels are drawn with, besides the settings.
struct RenderChoice {
    LabelBox box;       // a label's page, its margins and room: label_box's
    FontChoice font;    // choose_font's, of +fo
    bool merge = false; // each label sized for itself, not one size for the job
    std::string title;  // the PDF's title: the job file's name
    // The first page drawn for the terminal within so many pixels; 0: not.
    int picture_width = 0, picture_height = 0;
};

// Writes the job's labels to the PDF at pdf_path, whole or not at all,
// on the stock and with the offsets of settings.
Rendered render_labels(const Job& job, const RenderChoice& choice, const Settings& settings,
                       const std::string& pdf_path, Reports& reports);

// Why the job's labels would not fit choice's box as render_labels sets
// them (the job's one size, or each merged label's own), or empty when
// they fit: measured with the font, nothing drawn or written.
std::string labels_misfit(const Job& job, const RenderChoice& choice, const Settings& settings);
