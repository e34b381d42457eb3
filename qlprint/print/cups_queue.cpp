#include "qlprint/print/cups_queue.h"

#include <cmath>
#include <cstdio>
#include <cups/cups.h>
#include <unistd.h>

#include "qlprint/print/ppd_media.h"

// The PPD of a queue is fetched with a call CUPS marks as old but serves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

constexpr double points_per_hundredth_mm = 72.0 / 2540;

// A PPD queue's media as its driver names them, the size loaded as the
// dest's options (the user's lpoptions among them) or the PPD say. False
// for a queue with no PPD, or one the server made for a driverless printer.
bool read_driver_media(const std::string& queue_name, cups_dest_t* dest, Queue& queue) {
    const char* path = cupsGetPPD2(CUPS_HTTP_DEFAULT, queue_name.c_str());
    if (!path) return false;
    const std::string file = path;
    const bool read = read_ppd_media(file, queue, dest->num_options, dest->options);
    unlink(file.c_str());
    return read;
}
#pragma GCC diagnostic pop

// A driverless queue's media, by the server's PWG names and margins, the
// default as the options or the server say.
void read_server_media(cups_dest_t* dest, cups_dinfo_t* info, Queue& queue) {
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
        media.continuous = is_continuous_media(media.name, "");
        queue.media.push_back(media);
    }
    // The server's own answer for the default can name a size the queue
    // does not list by that name: it is looked up by size.
    std::string chosen;
    if (const char* option = cupsGetOption("media", dest->num_options, dest->options))
        chosen = option;
    else if (ipp_attribute_t* attribute =
                 cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media"))
        if (const char* text = ippGetString(attribute, 0, nullptr)) chosen = text;
    if (chosen.empty()) return;
    for (const QueueMedia& media : queue.media)
        if (media.name == chosen) queue.default_media = media.name;
    cups_size_t size{};
    if (queue.default_media.empty() &&
        cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, chosen.c_str(), 0, &size))
        for (const QueueMedia& media : queue.media)
            if (media.name == size.media) queue.default_media = media.name;
}

// Whether the server holds or refuses the queue's jobs.
void read_state(cups_dest_t* dest, Queue& queue) {
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    queue.stopped = state && std::string(state) == std::to_string(IPP_PSTATE_STOPPED);
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    queue.rejecting = accepting && std::string(accepting) == "false";
}

// Whether a print server answers at once: the listings ask nothing of one
// that does not, rather than wait. Two seconds at most: a server that is
// there answers at once.
// The server asked, as a user would name it: "host:port", or a socket's path.
std::string server_name() {
    const std::string host = cupsServer();
    if (!host.empty() && host[0] == '/') return host;
    return host + ":" + std::to_string(ippPort());
}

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
        queue.problem = "no print server answers at " + server_name();
        return queue;
    }
    // "queue/instance" is the queue with the options of one of the user's
    // instances of it (an instance not set up is the queue's own), as lp
    // takes it.
    const std::size_t slash = name.find('/');
    const std::string base = name.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : name.substr(slash + 1);
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, base.c_str(),
                                         instance.empty() ? nullptr : instance.c_str());
    if (!dest) {
        queue.problem = "the print server has no queue \"" + base + "\"";
        return queue;
    }
    if (const char* model =
            cupsGetOption("printer-make-and-model", dest->num_options, dest->options))
        queue.model = model;
    read_state(dest, queue);
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) {
        queue.problem =
            "the print server did not say what \"" + name + "\" takes: " + cupsLastErrorString();
        cupsFreeDests(1, dest);
        return queue;
    }
    if (!read_driver_media(base, dest, queue)) read_server_media(dest, info, queue);
    cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    return queue;
}

QueueList list_queues() {
    QueueList list;
    if (!print_server_answers()) {
        list.problem = "no print server answers at " + server_name();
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
