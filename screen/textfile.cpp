#include "screen/textfile.h"

#include <unistd.h>

namespace {

int open_fd = -1;

} // namespace

void close_file() {
    if (open_fd < 0) return;
    ::close(open_fd);
    open_fd = -1;
}

bool file_is_open() {
    return open_fd >= 0;
}
