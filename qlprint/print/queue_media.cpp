#include "qlprint/print/queue_media.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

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

double head_width(const Queue& queue) {
    double widest = 0;
    for (const QueueMedia& media : queue.media)
        widest = std::max(widest, media.width - media.left - media.right);
    if (queue.custom_max_width > 0) widest = std::min(widest, queue.custom_max_width);
    return widest;
}

bool wider_than_head(const Queue& queue, const QueueMedia& media) {
    // A hundredth of a point is the PPD's rounding.
    return media.width - media.left - media.right > head_width(queue) + 0.01;
}

bool is_roll_queue(const Queue& queue) {
    if (queue.media.empty()) return false;
    constexpr double a5_width = 148 * mm, a5_length = 210 * mm;
    for (const QueueMedia& media : queue.media)
        if (std::min(media.width, media.length) >= a5_width - media_slack &&
            std::max(media.width, media.length) >= a5_length - media_slack)
            return false;
    return true;
}

namespace {

// Whether text has word as a word of its own: "30320" in "30320 Address".
bool has_word(const std::string& text, const std::string& word) {
    if (word.empty()) return false;
    auto edge = [&](std::size_t at) {
        return at >= text.size() || !std::isalnum(static_cast<unsigned char>(text[at]));
    };
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        if ((at == 0 || edge(at - 1)) && edge(at + word.size())) return true;
    return false;
}

// Whether the driver's words name a part number (five digits or more):
// "30323 Shipping" is a part, "62mm x 100mm" none.
bool names_a_part(const std::string& text) {
    std::size_t run = 0;
    for (char c : text) {
        run = std::isdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
        if (run >= 5) return true;
    }
    return false;
}

// How far a size is from a stock's page, either way round when it is a
// label; -1 when it is of the other kind or too far off. With roll_lengths
// a label's page also fits a length of a continuous roll that the driver
// names: what it is cut to, though the roll is not that label.
double page_miss(const QueueMedia& media, StockPage page, bool* turned = nullptr,
                 bool roll_lengths = false) {
    if (page.height <= 0) {
        if (!media.continuous) return -1;
        const double off = std::abs(media.width - page.width);
        return off <= media_slack ? off : -1;
    }
    if (media.continuous && !roll_lengths) return -1;
    const double straight = miss(media, page.width, page.height);
    const double across = miss(media, page.height, page.width);
    if (turned) *turned = across < straight;
    const double off = std::min(straight, across);
    return off <= media_slack ? off : -1;
}

// Whether the printer's make and model names the brand, in any case.
bool of_make(const std::string& model, const std::string& brand) {
    if (brand.empty()) return false;
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    return std::search(model.begin(), model.end(), brand.begin(), brand.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != model.end();
}

} // namespace

MediaMatch media_for_stock(const Queue& queue, const Stock& stock) {
    const StockPage page = stock_page(stock);
    MediaMatch best;
    double best_score = 0;
    for (const QueueMedia& media : queue.media) {
        bool turned = false;
        const double off = page_miss(media, page, &turned, true);
        if (off < 0 || wider_than_head(queue, media)) continue;
        double score = off;
        if (media.name != queue.default_media) score += 10 * media_slack;
        if (!has_word(media.text, stock.part)) score += 5 * media_slack;
        if (!best.media || score < best_score) {
            best = {&media, turned};
            best_score = score;
        }
    }
    return best;
}

const QueueMedia* roll_for_label(const Queue& queue, double width, double height) {
    const QueueMedia* best = nullptr;
    for (const QueueMedia& media : queue.media) {
        if (!media.continuous || wider_than_head(queue, media)) continue;
        for (const auto& [across, along] : {std::pair{width, height}, std::pair{height, width}})
            if (std::abs(media.width - across) <= media_slack &&
                takes_custom_size(queue, media.width, along) &&
                (!best || media.name == queue.default_media))
                best = &media;
    }
    return best;
}

const Stock* stock_for_media(const QueueMedia& media, const std::string& model,
                             const std::vector<const Stock*>& stocks) {
    const bool part_named = names_a_part(media.text);
    const Stock* best = nullptr;
    double best_score = 0;
    for (const Stock* stock : stocks) {
        if (!stock->refused.empty() || stock->page_from_options) continue;
        if (!one_label_a_page(*stock) && !is_continuous(*stock)) continue;
        const double off = page_miss(media, stock_page(*stock));
        if (off < 0) continue;
        const bool named = has_word(media.text, stock->part);
        if (part_named && !named) continue;
        double score = off;
        if (!named) score += 10 * media_slack;
        if (!of_make(model, stock->brand)) score += 5 * media_slack;
        // A built-in roll's figures are checked against the driver's.
        if (stock->source != "built-in") score += 2 * media_slack;
        if (!best || score < best_score) {
            best = stock;
            best_score = score;
        }
    }
    return best;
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
    std::vector<std::string> names;
    for (const Stock* stock : stocks) {
        if (!stock->refused.empty()) continue;
        if (page_miss(media, stock_page(*stock)) >= 0 &&
            std::find(names.begin(), names.end(), stock->name) == names.end())
            names.push_back(stock->name);
    }
    return names;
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
