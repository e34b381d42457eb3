#include "qlprint/print/queue_media.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qlprint/length.h"

namespace {

constexpr double mm = points_per_mm;

// How far a size is from width x height, the larger of its two sides' misses.
double miss(const QueueMedia& media, double width, double height) {
    return std::max(std::abs(media.width - width), std::abs(media.length - height));
}

std::string millimetres(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", points / mm);
    std::string number = text;
    if (number.size() > 2 && number.compare(number.size() - 2, 2, ".0") == 0)
        number.resize(number.size() - 2);
    return number;
}

} // namespace

MediaMatch match_media(const Queue& queue, double width, double height) {
    MediaMatch best;
    double best_miss = media_slack;
    for (const QueueMedia& media : queue.media) {
        if (height <= 0) {
            // A continuous roll: the size as wide as the roll, fed along.
            const double off = std::abs(media.width - width);
            if (off <= best_miss && (!best.media || off < best_miss)) {
                best = {&media, false};
                best_miss = off;
            }
            continue;
        }
        const double straight = miss(media, width, height);
        const double turned = miss(media, height, width);
        // The page's own way round wins a tie: no turning is needed.
        if (straight <= media_slack &&
            (!best.media || straight < best_miss || (straight == best_miss && best.turned))) {
            best = {&media, false};
            best_miss = straight;
        }
        if (turned <= media_slack && turned < best_miss) {
            best = {&media, true};
            best_miss = turned;
        }
    }
    return best;
}

bool takes_custom_size(const Queue& queue, double width, double height) {
    constexpr double hair = 0.01;
    return queue.custom_max_width > 0 && width >= queue.custom_min_width - hair &&
           width <= queue.custom_max_width + hair && height >= queue.custom_min_length - hair &&
           height <= queue.custom_max_length + hair;
}

const QueueMedia* default_media(const Queue& queue) {
    for (const QueueMedia& media : queue.media)
        if (media.name == queue.default_media) return &media;
    return nullptr;
}

bool is_roll_queue(const Queue& queue) {
    if (queue.media.empty()) return false;
    for (const QueueMedia& media : queue.media)
        if (std::min(media.width, media.length) > 4.25 * points_per_inch) return false;
    return true;
}

std::string media_text(const QueueMedia& media) {
    std::string text =
        media.name + " (" + millimetres(media.width) + " x " + millimetres(media.length) + " mm";
    if (!media.text.empty() && media.text != media.name) text += ", " + media.text;
    return text + ")";
}

StockPage stock_page(const Stock& stock) {
    if (is_continuous(stock)) return {stock.page_width, 0};
    return {stock.page_width, stock.page_height};
}

std::vector<std::string> stocks_for_media(const QueueMedia& media,
                                          const std::vector<const Stock*>& stocks) {
    Queue one;
    one.media = {media};
    std::vector<std::string> names;
    for (const Stock* stock : stocks) {
        if (!stock->refused.empty()) continue;
        const StockPage page = stock_page(*stock);
        if (match_media(one, page.width, page.height).media &&
            std::find(names.begin(), names.end(), stock->name) == names.end())
            names.push_back(stock->name);
    }
    return names;
}

const Stock* loaded_stock(const Queue& queue, const std::vector<const Stock*>& stocks) {
    const QueueMedia* loaded = default_media(queue);
    if (!loaded || !is_roll_queue(queue)) return nullptr;
    // The nearest: a 28 mm label and a 29 mm one both fit within a
    // millimetre of some sizes.
    const Stock* best = nullptr;
    double best_miss = 0;
    for (const Stock* stock : stocks) {
        if (!stock->refused.empty()) continue;
        const StockPage page = stock_page(*stock);
        double off = 0;
        if (page.height <= 0)
            off = std::abs(loaded->width - page.width);
        else
            off = std::min(miss(*loaded, page.width, page.height),
                           miss(*loaded, page.height, page.width));
        if (off > media_slack) continue;
        // The driver's own words for a size name the part it is for
        // ("30252 Address"): that stock first.
        if (stock->brand.empty() || loaded->text.find(stock->part) == std::string::npos)
            off += media_slack;
        if (!best || off < best_miss) {
            best = stock;
            best_miss = off;
        }
    }
    return best;
}

std::string missing_media_text(const Queue& queue, const Stock& stock, StockPage page,
                               const std::vector<const Stock*>& stocks) {
    const std::string size =
        page.height > 0 ? millimetres(page.width) + " x " + millimetres(page.height) + " mm"
                        : millimetres(page.width) + " mm wide";
    std::string text = "\"" + queue.name + "\"" +
                       (queue.model.empty() ? "" : " (" + queue.model + ")") + " has no media of " +
                       stock.name + "'s page, " + size + ", either way round";
    if (queue.media.empty()) return text + "; it lists no media";
    text += "; it has ";
    // A label printer's driver lists some forty sizes: every one is named,
    // as the refusal's point is what the queue has.
    constexpr std::size_t most = 100;
    std::vector<std::string> fitting;
    for (std::size_t i = 0; i < queue.media.size(); ++i) {
        if (i < most) text += (i == 0 ? "" : ", ") + media_text(queue.media[i]);
        for (const std::string& name : stocks_for_media(queue.media[i], stocks))
            if (std::find(fitting.begin(), fitting.end(), name) == fitting.end())
                fitting.push_back(name);
    }
    if (queue.media.size() > most)
        text += " and " + std::to_string(queue.media.size() - most) + " more";
    if (fitting.empty()) return text + "; no stock known fits them";
    text += "; stocks that fit them: ";
    for (std::size_t i = 0; i < fitting.size() && i < most; ++i)
        text += (i == 0 ? "" : ", ") + fitting[i];
    if (fitting.size() > most) text += " and " + std::to_string(fitting.size() - most) + " more";
    return text + " (+st NAME)";
}

std::string unprintable_text(const QueueMedia& media, bool turned, const TextBox& text,
                             double page_width, double page_height) {
    if (text.empty) return "";
    // The room between the text and each edge of the page, and the
    // paper's margin at that edge. A page turned onto portrait paper has
    // its left edge at the paper's top and its top at the paper's right,
    // as the server's filters turn it.
    const struct {
        const char* side;
        double room, margin;
        const char* option;
        int sign;
    } edges[] = {
        {"left", text.left, turned ? media.top : media.left, "+xo", 1},
        {"right", page_width - text.right, turned ? media.bottom : media.right, "+xo", -1},
        {"top", text.top, turned ? media.right : media.top, "+yo", 1},
        {"bottom", page_height - text.bottom, turned ? media.left : media.bottom, "+yo", -1},
    };
    // A hundredth of a point is rounding, not text in the margin.
    constexpr double hair = 0.01;
    for (const auto& edge : edges) {
        const double short_by = edge.margin - edge.room;
        if (short_by <= hair) continue;
        char offset[32];
        // Rounded up to the next hundredth of an inch, so the offset given
        // is enough.
        std::snprintf(offset, sizeof offset, "%s%.2fi", edge.sign < 0 ? "-" : "",
                      std::ceil(short_by / points_per_inch * 100) / 100);
        return "the text comes within " + inches_text(std::max(0.0, edge.room)) +
               " of the page's " + edge.side + " edge, where " + media.name + " prints nothing (" +
               inches_text(edge.margin) + "); " + edge.option + " " + offset + " moves it in";
    }
    return "";
}
