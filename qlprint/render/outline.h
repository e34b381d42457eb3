// What qlprint draws besides the text: the labels' outlines for the
// preview, and the calibration page (outlines, corner crosses, rulers) a
// user prints once to measure the printer's offsets.
#pragma once

#include <cairo.h>
#include <string>

#include "qlprint/settings/settings.h"

// Where the calibration page goes when QLPRINT_PDF names no path.
constexpr const char* default_calibration_path = "calibrate.pdf";

// The outline of every cell of the stock, offsets added, in page points.
void draw_outlines(cairo_t* cr, const Settings& settings);

// The calibration page as a one-page PDF at path, whole or not at all: the
// outlines, a cross at each label's corners, and rulers along the top
// (millimetres) and left (inches) edges.
void write_calibration(const Settings& settings, const std::string& path);
