#include "qlprint/print/queue_job.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "qlprint/diagnostics.h"
#include "qlprint/length.h"
#include "qlprint/print/media_stock.h"
#include "qlprint/print/printer.h"
#include "qlprint/stock/template_database.h"

// The pointers lead into own and the database, so the result is good only while both live
// unchanged. The order matters too: loaded_stock keeps the first of equally near stocks, so a
// built-in one wins a tie.
std::vector<const Stock*> known_stocks(const std::vector<Stock>& own, const Database* database) {
    std::vector<const Stock*> stocks;
    for (const Stock& stock : stock_catalogue())
        stocks.push_back(&stock);
    for (const Stock& stock : own)
        stocks.push_back(&stock);
    if (database)
        for (const Stock& stock : database->stocks)
            stocks.push_back(&stock);
    return stocks;
}

Stock stock_loaded(const Queue& queue, const QueueMedia& loaded, double length,
                   const std::vector<const Stock*>& stocks) {
    if (const Stock* stock = stock_for_media(loaded, queue.model, stocks)) return *stock;
    return media_stock(queue, loaded, length);
}

void take_loaded_roll(const Queue& queue, const Options& options, Settings& settings,
                      const SettingsEnvironment& environment, Reports& reports) {
    if (settings.stock_rank != by_default || !is_roll_queue(queue)) return;
    const QueueMedia* loaded = default_media(queue);
    if (!loaded) return;
    const Database database = load_database(stock_places(environment));
    const Stock stock = stock_loaded(queue, *loaded, options.page_width,
                                     known_stocks(settings.own_stock, &database));
    settings = resolve_settings(options.settings, environment, {&stock, "the queue " + queue.name});
    // A size the driver would cut off is refused when the media are chosen.
    if (wider_than_head(queue, *loaded)) return;
    notice(reports, "printed on " + stock.name + ", the roll \"" + queue.name + "\" has loaded (" +
                        media_text(*loaded) + "); +st or QLPRINT_STOCK chooses another");
}

std::string least_fitting(const Queue& queue, const Job& job, const Options& options,
                          const RenderChoice& choice, const Settings& settings) {
    const QueueMedia* loaded = default_media(queue);
    const std::string name = "\"" + queue.name + "\"";
    if (!loaded) return "";
    const QueueMedia* least = nullptr;
    for (const QueueMedia& media : queue.media) {
        if (media.name == loaded->name || media.continuous != loaded->continuous ||
            wider_than_head(queue, media) ||
            (least && media.width * media.length >= least->width * least->length))
            continue;
        Settings on = settings;
        on.stock = media_stock(queue, media, options.page_width);
        try {
            Reports set_aside;
            RenderChoice fitted = choice;
            fitted.box = label_box(options, on.stock, set_aside);
            keep_printable(fitted.box, queue, on.stock);
            if (labels_misfit(job, fitted, on).empty()) least = &media;
        } catch (const Failure&) {
            continue;
        }
    }
    return least ? "the least size " + name + " has that they fit: " + media_text(*least)
                 : "they fit no size " + name + " has";
}

std::string queue_refusal(const Queue& queue, Reports& reports) {
    if (!queue.problem.empty()) return queue.problem;
    // The commands take the queue, not an instance of it.
    const std::string base = queue.name.substr(0, queue.name.find('/'));
    if (queue.rejecting)
        return "\"" + base + "\" is not accepting jobs; cupsaccept " + base + " lets it take them";
    if (queue.stopped)
        notice(reports, "\"" + base + "\" is stopped: the job waits there until cupsenable " +
                            base + " starts it");
    return "";
}

namespace {

// The sizes of the queue's own a continuous roll's labels go on, a run of
// pages of one length a job; none when it takes no such sizes.
std::vector<MediaRun> cut_runs(const Queue& queue, const QueueMedia& roll, double width,
                               const Rendered& rendered) {
    std::vector<MediaRun> runs;
    if (rendered.lengths.empty() || wider_than_head(queue, roll)) return runs;
    for (std::size_t i = 0; i < rendered.lengths.size(); ++i) {
        if (!takes_custom_size(queue, width, rendered.lengths[i])) return {};
        const std::string name = custom_media_name(width, rendered.lengths[i]);
        const int number = static_cast<int>(i) + 1;
        if (!runs.empty() && runs.back().name == name)
            runs.back().last = number;
        else
            runs.push_back({name, number, number});
    }
    return runs;
}

std::string missing(const Queue& queue, const Settings& settings, StockPage size,
                    const SettingsEnvironment& environment) {
    const Database database = load_database(stock_places(environment));
    std::string text = missing_media_text(queue, settings.stock, size,
                                          known_stocks(settings.own_stock, &database));
    if (const QueueMedia* loaded = default_media(queue))
        text += "; it has loaded " + media_text(*loaded);
    return text;
}

// A roll printer's media: the queue's size of the stock's page, else a
// size of its own cut from a continuous roll as wide; never wider than it
// prints, and said where it is not the size loaded.
MediaChoice roll_media(const Queue& queue, const PageSize& page, const Settings& settings,
                       const Rendered& rendered, const SettingsEnvironment& environment,
                       Reports& reports, MediaMatch& match) {
    const Stock& stock = settings.stock;
    // The size loaded is the job's size when no stock was chosen: one the
    // driver would cut off is refused, never swapped for another.
    const QueueMedia* loaded = default_media(queue);
    if (settings.stock_rank == by_default && loaded && wider_than_head(queue, *loaded))
        return {"",
                {},
                "\"" + queue.name + "\" has loaded " + media_text(*loaded) + ", which asks for " +
                    inches_text(loaded->width - loaded->left - loaded->right) +
                    " across, more than the " + inches_text(head_width(queue)) +
                    " its printer prints; its driver would cut the labels off"};
    const StockPage size =
        is_continuous(stock) ? stock_page(stock) : StockPage{page.width, page.height};
    match = media_for_stock(queue, stock);
    MediaChoice choice;
    std::string used;
    if (is_continuous(stock)) {
        if (!match.media) return {"", {}, missing(queue, settings, size, environment)};
        choice.runs = cut_runs(queue, *match.media, size.width, rendered);
        if (!choice.runs.empty()) {
            choice.name = choice.runs.front().name;
            if (choice.runs.size() == 1) choice.runs.clear();
        } else {
            // Each label on the roll's own size: none may be longer.
            for (std::size_t i = 0; i < rendered.lengths.size(); ++i)
                if (rendered.lengths[i] > match.media->length + media_slack)
                    return {"",
                            {},
                            "label " + std::to_string(i + 1) + " is " +
                                inches_text(rendered.lengths[i]) + " long, longer than " +
                                media_text(*match.media) + ", and \"" + queue.name +
                                "\" takes no longer size of its own"};
            choice.name = match.media->name;
        }
        used = match.media->name;
    } else if (match.media) {
        choice.name = used = match.media->name;
    } else if (const QueueMedia* roll = roll_for_label(queue, size.width, size.height)) {
        const bool along = std::abs(roll->width - size.height) <= media_slack;
        choice.name = custom_media_name(roll->width, along ? size.width : size.height);
        used = roll->name;
    } else {
        return {"", {}, missing(queue, settings, size, environment)};
    }
    if (used != queue.default_media && settings.stock_rank != by_default)
        notice(reports, "printed on " + choice.name + " of \"" + queue.name + "\", the size for " +
                            stock.name +
                            (default_media(queue) ? ", not the one it has loaded, " +
                                                        media_text(*default_media(queue))
                                                  : std::string()));
    return choice;
}

} // namespace

MediaChoice choose_media(const Queue& queue, const PageSize& page, const Settings& settings,
                         const Rendered& rendered, const SettingsEnvironment& environment,
                         Reports& reports) {
    if (queue.media.empty()) return {media_name(page.width, page.height), {}, ""};
    MediaMatch match;
    MediaChoice choice;
    const bool continuous = is_continuous(settings.stock);
    if (is_roll_queue(queue)) {
        choice = roll_media(queue, page, settings, rendered, environment, reports, match);
        if (!choice.problem.empty()) return choice;
    } else {
        // An office printer: its size of the sheet's page, else a size of
        // its own as the page is.
        const StockPage size =
            continuous ? stock_page(settings.stock) : StockPage{page.width, page.height};
        match = match_media(queue, size.width, size.height);
        if (match.media) {
            choice.name = match.media->name;
        } else if (size.height > 0 && takes_custom_size(queue, size.width, size.height)) {
            return {media_name(page.width, page.height), {}, ""};
        } else {
            return {"", {}, missing(queue, settings, size, environment)};
        }
    }
    if (match.media) {
        // On a continuous roll each page is its label's length: the room
        // below the text is the least of any page.
        const TextBox& text = rendered.text;
        double height = page.height;
        if (continuous) height = text.bottom + rendered.room_below;
        const std::string outside =
            unprintable_text(*match.media, match.turned, text, page.width, height);
        if (!outside.empty()) report(reports, "on \"" + queue.name + "\": " + outside);
    }
    return choice;
}

// media.problem is not looked at here, so the caller must stop on it first; the name is empty
// then. Jobs go in page order and the first failure ends the sending, so the labels sent are
// exactly those before the failed run.
std::string send_jobs(const std::string& destination, const MediaChoice& media,
                      const std::string& pdf_path) {
    if (media.runs.empty()) return run_print_command(lp_command(destination, media.name, pdf_path));
    for (std::size_t k = 0; k < media.runs.size(); ++k) {
        const MediaRun& run = media.runs[k];
        const std::string problem =
            run_print_command(lp_command(destination, run.name, pdf_path, run.first, run.last));
        if (problem.empty()) continue;
        auto labels = [](int first, int last) {
            return first == last
                       ? "label " + std::to_string(first)
                       : "labels " + std::to_string(first) + " to " + std::to_string(last);
        };
        auto were = [](int first, int last) { return first == last ? " was" : " were"; };
        // This counts on the runs following each other from page 1 without gaps. With runs 1-2, 3
        // and 4-6, a failure of the second reports labels 1 to 2 as sent and labels 3 to 6 as not.
        const int sent = run.first - 1, total = media.runs.back().last;
        const std::string job = "job " + std::to_string(k + 1) + " of " +
                                std::to_string(media.runs.size()) + " (" +
                                labels(run.first, run.last) + ", " + run.name + ")";
        if (k == 0) return problem + "; " + job + ", nothing was sent";
        return problem + "; " + job + ": " + labels(1, sent) + were(1, sent) + " sent, " +
               labels(run.first, total) + were(run.first, total) + " not";
    }
    return "";
}
