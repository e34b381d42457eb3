// The print server's side of the media: what a queue takes, asked of CUPS
// (the server CUPS_SERVER or the client configuration names) through
// libcups, for a queue with a driver's PPD and a driverless one alike.
#pragma once

#include <string>
#include <vector>

#include "qlprint/print/queue_media.h"

// The queue's media, names, sizes, margins and default. A PPD queue's
// sizes carry the driver's own names ("w79h252") where the server gives
// only its PWG names. problem says why there is none: no server, no such
// queue.
Queue read_queue(const std::string& name);

// The queues there are, and the default's name (empty for none); problem
// is set when the server did not answer.
struct QueueList {
    std::vector<std::string> names;
    std::string default_name;
    std::string problem;
};
QueueList list_queues();
