/*
 * Fits a print job to what the queue has: the stock, the media name and the number of lp jobs.
 * take_loaded_roll may replace the settings, so it belongs before the page is laid out and
 * choose_media is called. choose_media returns either one name, a list of runs or a problem, and
 * send_jobs turns the first two into lp commands.
 */
#include "qlprint/print/queue_job.h"

#include <algorithm>

#include "qlprint/diagnostics.h"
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

void take_loaded_roll(const Queue& queue, const GivenSettings& given, Settings& settings,
                      const SettingsEnvironment& environment, Reports& reports) {
    if (settings.stock_rank != by_default) return;
    const Stock* stock = loaded_stock(queue, known_stocks(settings.own_stock, nullptr));
    std::optional<Database> database;
    // The database is loaded only when the built-in and own stocks have no match and the queue is
    // a roll printer's with a known default; for other queues loaded_stock would return null
    // anyway.
    if (!stock && default_media(queue) && is_roll_queue(queue)) {
        database = load_database(stock_places(environment));
        stock = loaded_stock(queue, known_stocks(settings.own_stock, &*database));
    }
    if (!stock) return;
    GivenSettings command = given;
    command.stock = Given{stock->name, "the queue " + queue.name, by_default};
    settings = resolve_settings(command, environment);
    notice(reports, "printed on " + stock->name + ", the roll \"" + queue.name + "\" has loaded (" +
                        media_text(*default_media(queue)) +
                        "); +st or QLPRINT_STOCK chooses another");
}

MediaChoice choose_media(const Queue& queue, const PageSize& page, const Settings& settings,
                         const Rendered& rendered, const SettingsEnvironment& environment,
                         Reports& reports) {
    // With no sizes listed there are no margins to check either, so the page goes out by name
    // alone.
    if (queue.media.empty()) return {media_name(page.width, page.height), {}, ""};
    const bool continuous = is_continuous(settings.stock);
    const StockPage size =
        continuous ? stock_page(settings.stock) : StockPage{page.width, page.height};
    const MediaMatch match = match_media(queue, size.width, size.height);
    MediaChoice choice;
    // One label outside the queue's range sends the whole job back to a listed size as wide as the
    // roll.
    if (continuous && !rendered.lengths.empty() &&
        std::all_of(rendered.lengths.begin(), rendered.lengths.end(),
                    [&](double length) { return takes_custom_size(queue, size.width, length); })) {
        // Only neighbours are joined, which keeps the labels in order. On a 62 mm roll, lengths of
        // 40, 40 and 60 mm give "Custom.62x40mm" for pages 1 to 2 and "Custom.62x60mm" for page 3.
        for (std::size_t i = 0; i < rendered.lengths.size(); ++i) {
            const std::string name = custom_media_name(size.width, rendered.lengths[i]);
            const int number = static_cast<int>(i) + 1;
            if (!choice.runs.empty() && choice.runs.back().name == name)
                choice.runs.back().last = number;
            else
                choice.runs.push_back({name, number, number});
        }
        choice.name = choice.runs.front().name;
        // A single run covers the whole PDF, so the name alone will do and send_jobs sends it
        // without a page range.
        if (choice.runs.size() == 1) choice.runs.clear();
    } else if (!match.media) {
        // A continuous roll has height 0 here and goes on to the refusal below.
        if (size.height > 0 && takes_custom_size(queue, size.width, size.height))
            return {media_name(page.width, page.height), {}, ""};
        const Database database = load_database(stock_places(environment));
        return {"",
                {},
                missing_media_text(queue, settings.stock, size,
                                   known_stocks(settings.own_stock, &database))};
    } else {
        choice.name = match.media->name;
    }
    if (match.media) {
        // On a continuous roll each page is its label's length: the room
        // below the text is the least of any page.
        const TextBox& text = rendered.text;
        // unprintable_text takes text.bottom from this height to get the room below, so the sum
        // hands it room_below: 100 + 6 gives 106, and 6 again. Text in a margin is reported, but
        // the job still goes ahead.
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
