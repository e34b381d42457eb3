/*
 * Writes the listings of what the print server's queues can print, by reading each queue and
 * matching its media against the known stocks. printers_text goes through every queue in turn, and
 * a queue that cannot be read gets its problem as a line without stopping the rest. queue_fits
 * looks at a single queue and stays silent where it has nothing to go by.
 */
#include "qlprint/print/printer_list.h"

#include <algorithm>

#include "qlprint/print/cups_queue.h"
#include "qlprint/print/queue_job.h"

std::string printers_text(const std::vector<const Stock*>& stocks) {
    const QueueList list = list_queues();
    if (!list.problem.empty()) return list.problem + "; no print queues to list\n";
    if (list.names.empty()) return "The print server has no queues (lpadmin adds one).\n";
    std::string text;
    for (const std::string& name : list.names) {
        const Queue queue = read_queue(name);
        text += name + (name == list.default_name ? " (the default)" : "") +
                (queue.model.empty() ? "" : ": " + queue.model) + "\n";
        if (!queue.problem.empty()) text += "  " + queue.problem + "\n";
        // A queue that was read but has no sizes is told apart from one that could not be read,
        // whose problem is already printed.
        if (queue.problem.empty() && queue.media.empty()) text += "  lists no media\n";
        for (const QueueMedia& media : queue.media) {
            const std::vector<std::string> names = stocks_for_media(media, stocks);
            std::string fitting;
            for (const std::string& stock : names)
                fitting += (fitting.empty() ? "" : ", ") + stock;
            text += std::string(media.name == queue.default_media ? "* " : "  ") +
                    media_text(media) + (fitting.empty() ? "" : ": " + fitting) + "\n";
        }
    }
    return text + "* the media loaded or chosen by default; print on another with +st STOCK.\n";
}

std::string queue_fits(std::optional<std::string> destination, const std::vector<Stock>& own,
                       const Database& database) {
    if (!destination) {
        const QueueList list = list_queues();
        if (list.default_name.empty()) return "";
        destination = list.default_name;
    }
    const Queue queue = read_queue(*destination);
    // An unreadable queue is no error here: these lines only end a listing of stocks that is
    // useful without them.
    if (!queue.problem.empty() || queue.media.empty()) return "";
    std::vector<std::string> names;
    // A stock may fit several sizes, so each name is kept once and the count below is of different
    // stocks, in the order the queue's media bring them up.
    for (const QueueMedia& media : queue.media)
        for (const std::string& name : stocks_for_media(media, known_stocks(own, &database)))
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    std::string text =
        "\"" + queue.name + "\" can print " +
        (names.empty() ? std::string("none of them") : std::to_string(names.size()) + ": ");
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    return text + " (qlprint --printers for its sizes).\n";
}
