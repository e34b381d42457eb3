#include "qlprint/print/cups_queue.h"

#include <cmath>
#include <cstdio>
#include <cups/cups.h>
#include <unistd.h>

// The server tells a PPD queue's sizes by PWG names only; the driver's own
// names and words are in its PPD, read with the PPD calls that CUPS marks
// as old but still serves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

constexpr double points_per_hundredth_mm = 72.0 / 2540;

// A PPD's page sizes: name, words and size in points.
struct PpdSize {
    std::string name, text;
    double width = 0, length = 0;
};

std::vector<PpdSize> ppd_sizes(const std::string& queue, Queue& out) {
    std::vector<PpdSize> sizes;
    const char* path = cupsGetPPD2(CUPS_HTTP_DEFAULT, queue.c_str());
    if (!path) return sizes;
    const std::string file = path;
    if (ppd_file_t* ppd = ppdOpenFile(file.c_str())) {
        // A PPD the server made from a driverless printer's own answer
        // names its sizes by their figures; the printer's names are the
        // server's PWG names.
        const std::string made = ppd->pcfilename ? ppd->pcfilename : "";
        if (made == "ippeve.ppd" || made == "drvless.ppd") {
            ppdClose(ppd);
            unlink(file.c_str());
            return sizes;
        }
        ppd_option_t* option = ppdFindOption(ppd, "PageSize");
        if (ppd->variable_sizes) {
            out.custom_min_width = ppd->custom_min[0];
            out.custom_min_length = ppd->custom_min[1];
            out.custom_max_width = ppd->custom_max[0];
            out.custom_max_length = ppd->custom_max[1];
        }
        for (int i = 0; i < ppd->num_sizes; ++i) {
            const ppd_size_t& size = ppd->sizes[i];
            if (std::string(size.name) == "Custom") continue;
            PpdSize entry{size.name, "", size.width, size.length};
            if (option)
                if (ppd_choice_t* choice = ppdFindChoice(option, size.name))
                    entry.text = choice->text;
            sizes.push_back(entry);
        }
        ppdClose(ppd);
    }
    unlink(file.c_str());
    return sizes;
}

// Whether a print server answers at once: the listings ask nothing of one
// that does not, rather than wait. Two seconds at most: a server that is
// there answers at once.
bool print_server_answers() {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                2000, nullptr);
    if (!http) return false;
    httpClose(http);
    return true;
}

} // namespace

Queue read_queue(const std::string& name) {
    Queue queue;
    queue.name = name;
    if (!print_server_answers()) {
        queue.problem = std::string("no print server answers at ") + cupsServer();
        return queue;
    }
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!dest) {
        queue.problem = "the print server has no queue \"" + name + "\"";
        return queue;
    }
    if (const char* model =
            cupsGetOption("printer-make-and-model", dest->num_options, dest->options))
        queue.model = model;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) {
        queue.problem = std::string("the print server did not say what \"") + name +
                        "\" takes: " + cupsLastErrorString();
        cupsFreeDests(1, dest);
        return queue;
    }
    const std::vector<PpdSize> ppd = ppd_sizes(name, queue);
    std::vector<std::string> pwg_names;
    const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, 0);
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, 0, &size)) continue;
        QueueMedia media;
        media.name = size.media;
        media.width = size.width * points_per_hundredth_mm;
        media.length = size.length * points_per_hundredth_mm;
        media.left = size.left * points_per_hundredth_mm;
        media.bottom = size.bottom * points_per_hundredth_mm;
        media.right = size.right * points_per_hundredth_mm;
        media.top = size.top * points_per_hundredth_mm;
        // The driver's first size of this size: the server rounds its
        // sizes to a hundredth of a millimetre.
        for (const PpdSize& entry : ppd)
            if (std::abs(entry.width - media.width) < 1.5 &&
                std::abs(entry.length - media.length) < 1.5) {
                media.name = entry.name;
                media.text = entry.text;
                break;
            }
        pwg_names.push_back(size.media);
        queue.media.push_back(media);
    }
    // The default as the user's options or the queue's own say; the
    // server's own answer for it can name a size the queue does not list.
    std::string chosen;
    if (const char* option = cupsGetOption("media", dest->num_options, dest->options))
        chosen = option;
    else if (ipp_attribute_t* attribute =
                 cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media"))
        if (const char* text = ippGetString(attribute, 0, nullptr)) chosen = text;
    for (std::size_t i = 0; i < queue.media.size(); ++i)
        if (chosen == pwg_names[i] || chosen == queue.media[i].name)
            queue.default_media = queue.media[i].name;
    if (queue.default_media.empty() && !chosen.empty()) {
        cups_size_t size{};
        if (cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, chosen.c_str(), 0, &size))
            for (std::size_t i = 0; i < queue.media.size(); ++i)
                if (pwg_names[i] == size.media) queue.default_media = queue.media[i].name;
    }
    cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    return queue;
}

QueueList list_queues() {
    QueueList list;
    if (!print_server_answers()) {
        list.problem = std::string("no print server answers at ") + cupsServer();
        return list;
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance) continue;
        list.names.push_back(dests[i].name);
        if (dests[i].is_default) list.default_name = dests[i].name;
    }
    cupsFreeDests(count, dests);
    return list;
}

#pragma GCC diagnostic pop
