// Whether text stands inside a label: on its page, inside its cell, and
// inside its outline less the outline's margin (an ellipse, a disc with its
// hole, rounded corners), from the outline's own figures. Shared by the
// tests that read labels back from the program and those that lay them
// out in-process.
#pragma once

#include <string>

enum class Outline { rectangle, round, ellipse, cd };

// A rectangle on the page, in points from its top-left corner.
struct Area {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct LabelOutline {
    Outline outline = Outline::rectangle;
    double margin = 0;     // no text nearer the edge of a shaped label
    double disc = 0;       // a CD label's radius; its straight cut is the cell's width
    double hole = 0;       // its hole's
    double corner = 0;     // a rectangle's rounded corners
    double page_width = 0; // the page the cell is on
    double page_height = 0;
};

// Why text is not where it belongs on the label at cell, or empty.
std::string misplaced(const Area& text, const LabelOutline& label, const Area& cell);
