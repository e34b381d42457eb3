// A stock made from a size a roll printer has loaded that no stock known
// is, and the label's margins kept where the printer prints. A die-cut
// size is one label a page, read along its longer side; a continuous roll
// as wide as an address label is cut to each label's length, the lines
// across it; a narrower roll or tape carries the lines along it, each
// label as long as the command line's page is wide.
#pragma once

#include "qlprint/layout/label_box.h"
#include "qlprint/print/queue_media.h"
#include "qlprint/stock/stock.h"

// Rolls narrower than this carry the lines along the roll: across one, a
// three-line address would be set smaller than six points.
constexpr double least_roll_across = 40 * points_per_mm;

// The stock of media as loaded in queue; length is how long a label on a
// narrow roll or tape is (the command line's +pw), where the queue takes
// sizes of its own that long, else the size's own length.
Stock media_stock(const Queue& queue, const QueueMedia& media, double length);

// Moves the box's margins in to the printable area of the size the stock
// goes on in queue (a size of its page, or a roll it is cut from), at
// each edge as the page lies on it; a shaped label's room is left as it
// is. Fails, naming the size, when no room is left.
void keep_printable(LabelBox& box, const Queue& queue, const Stock& stock);
