// The preview: the PDF's first page as a PNG image, with the outlines of
// the labels that are never printed; and the same page as pixels for the
// terminal.
#pragma once

#include "qlprint/diagnostics.h"
#include "qlprint/files.h"
#include "qlprint/layout/layout.h"
#include "qlprint/render/label_pages.h"

// The preview's resolution, and its most pixels each way: a page too big
// for them is drawn at the resolution that fits, and that is said.
constexpr double preview_dpi = 150;
constexpr int max_preview_pixels = 4000;

// Writes the preview of the labels' first page (page, the PDF's page size)
// into file, opened at the settings' preview path; the caller commits it.
// Drawn after the PDF, whose drawing sized a merge's labels.
void write_preview(OutputFile& file, LabelPages& pages, PageSize page, Reports& reports);

// The first page, as the preview draws it, at the largest size within
// width x height pixels.
PagePicture first_page_picture(LabelPages& pages, PageSize page, int width, int height);
