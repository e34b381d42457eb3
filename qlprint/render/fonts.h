// The font of the labels: the option text read as a Pango font
// description, and the check that the font printed is the one asked for.
#pragma once

#include <optional>
#include <pango/pango.h>
#include <string>

#include "qlprint/diagnostics.h"

// The font of the option text: a Pango font description ("Times New Roman
// Bold 12"), "Sans" where it names no family; empty text is the default.
struct FontChoice {
    std::string description; // what the text engine is given, without a size
    std::optional<double> size;
};

// Fails, naming +fo, when a size is given outside the size range.
FontChoice choose_font(const std::string& text);

// Reports the family fontconfig gives in place of the one asked for, so a
// misspelt or missing font is never printed in another without a word. A
// family list ("A,B") is matched by any of its names; a generic name
// (Sans, Serif, Monospace) by any family.
void check_family(PangoContext* context, const PangoFontDescription* description, Reports& reports);
