#include "qlprint/print/media_stock.h"

#include <algorithm>
#include <cmath>

#include "qlprint/diagnostics.h"
#include "qlprint/length.h"
#include "qlprint/text.h"

Stock media_stock(const Queue& queue, const QueueMedia& media, double length) {
    Stock stock;
    stock.name = stock.part = media.name;
    stock.description = media.text.empty() ? media.name : media.text;
    stock.categories = "label roll";
    stock.page_name = "custom";
    stock.source = "the queue " + queue.name;
    const double widest = std::max(media.width, media.length);
    const double narrowest = std::min(media.width, media.length);
    if (media.continuous && media.width >= least_roll_across) {
        stock.shape = Shape::continuous;
        stock.page_width = stock.label_width = media.width;
        const bool cut = takes_custom_size(queue, media.width, media.length);
        stock.min_length = std::max(0.5 * points_per_inch, cut ? queue.custom_min_length : 0.0);
        stock.max_length =
            cut ? std::min(queue.custom_max_length, max_length_points) : media.length;
        stock.min_length = std::min(stock.min_length, stock.max_length);
    } else if (media.continuous) {
        // The lines along the roll: the page is the label as it reads.
        const bool cut =
            takes_custom_size(queue, media.width, length) && !wider_than_head(queue, media);
        stock.page_width = stock.label_width = cut ? length : media.length;
        stock.page_height = stock.label_height = media.width;
    } else {
        stock.page_width = stock.label_width = widest;
        stock.page_height = stock.label_height = narrowest;
        // The drivers name their round labels so ("58mm Circular").
        if (folded(media.text).find("circular") != std::string::npos) {
            stock.shape = Shape::round;
            stock.margin = std::max({media.left, media.right, media.top, media.bottom});
        }
    }
    stock.grids = {Grid{1, 1, 0, 0, stock.page_width, stock.page_height}};
    return stock;
}

namespace {

void keep_inside(LabelBox& box, const QueueMedia& media, bool turned) {
    // A page turned onto the size has its sides at the size's ends.
    const double sides =
        turned ? std::max(media.top, media.bottom) : std::max(media.left, media.right);
    box.side_margin = std::max(box.side_margin, sides);
    box.top_margin = std::max(box.top_margin, turned ? media.right : media.top);
    box.bottom_margin = std::max(box.bottom_margin, turned ? media.left : media.bottom);
}

} // namespace

void keep_printable(LabelBox& box, const Queue& queue, const Stock& stock) {
    if (box.room) return;
    const StockPage page = stock_page(stock);
    const QueueMedia* media = nullptr;
    bool turned = false;
    if (const MediaMatch match = media_for_stock(queue, stock); match.media) {
        media = match.media;
        turned = match.turned;
    } else if (page.height > 0) {
        media = roll_for_label(queue, page.width, page.height);
        // The roll as wide as the page is high carries the lines along it.
        turned =
            media && std::abs(media->width - page.height) < std::abs(media->width - page.width);
    }
    if (!media) return;
    keep_inside(box, *media, turned);
    if (printable_width(box) <= 0 || printable_height(box) <= 0)
        fail(stock.name + " leaves no room for lines inside the margins of " + media_text(*media) +
             ", where \"" + queue.name + "\" prints nothing");
}
