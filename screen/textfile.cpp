#include "screen/textfile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <glob.h>
#include <string>
#include <unistd.h>

#include "screen/cp437.h"
#include "screen/errors.h"
#include "screen/file_errors.h"

namespace {

constexpr int error_bad_file_number = 52;
constexpr int error_file_not_found = 53;
constexpr int error_file_already_open = 55;
constexpr int error_disk_full = 61;
constexpr int error_bad_file_name = 64;

// Big enough that a job file of some megabytes goes out in few writes.
constexpr std::size_t buffer_size = 64 * 1024;

int open_fd = -1;
std::string buffer; // taken lines not yet written out

bool rejected(unsigned char c) {
    if (c < 32) return true;
    for (char r : std::string_view("\"+,:;<=>[]|"))
        if (c == static_cast<unsigned char>(r)) return true;
    return false;
}

// An empty name, or one the file system would not take.
void check_name(std::string_view name, const char* where) {
    if (name.empty()) raise_error(error_bad_file_number, where);
    for (unsigned char c : name)
        if (rejected(c)) raise_error(error_bad_file_name, where);
}

// The name completed with the current directory; a directory that is gone
// is the path not found.
std::string full_name(std::string_view name, const char* where) {
    std::string utf8 = cp437_text_to_utf8(name);
    if (utf8[0] == '/') return utf8;
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) raise_system_error(SystemOperation::create_file, errno, where);
    std::string full = cwd;
    std::free(cwd);
    if (full.back() != '/') full += '/';
    return full + utf8;
}

// Writes out the buffer; what is written leaves it at once, so a failure
// keeps exactly what is still to go.
void write_out(SystemOperation operation, const char* where) {
    while (!buffer.empty()) {
        ssize_t n = ::write(open_fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_system_error(operation, errno, where);
        }
        if (n == 0) raise_error(error_disk_full, where); // fewer bytes written than asked for
        buffer.erase(0, static_cast<std::size_t>(n));
    }
}

bool has_wildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

void unlink_one(const char* path) {
    if (::unlink(path) < 0) raise_system_error(SystemOperation::delete_file, errno, "delete_file");
}

int glob_error = 0;

int note_glob_error(const char*, int error) {
    glob_error = error;
    return 1; // stop: a directory on the way cannot be read
}

} // namespace

void create_file(std::string_view name) {
    const char* where = "create_file";
    if (open_fd >= 0) raise_error(error_file_already_open, where);
    check_name(name, where);
    const std::string path = full_name(name, where);
    // Not blocking on a FIFO of that name, nor taking a terminal of it as
    // the controlling one.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                    0666);
    if (fd < 0) raise_system_error(SystemOperation::create_file, errno, where);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    open_fd = fd;
    buffer.clear();
    buffer.reserve(buffer_size);
}

void write_line(std::string_view text) {
    const char* where = "write_line";
    if (open_fd < 0) raise_error(error_bad_file_number, where);
    // Written out before the line is taken: a failure leaves the line to
    // the retry. A line longer than the buffer is taken whole all the same.
    if (!buffer.empty() && buffer.size() + text.size() + 2 > buffer_size)
        write_out(SystemOperation::write_file, where);
    buffer.append(text);
    buffer.append("\r\n");
}

void close_file() {
    const char* where = "close_file";
    if (open_fd < 0) return;
    write_out(SystemOperation::close_file, where);
    const int result = ::close(open_fd);
    const int error = errno;
    open_fd = -1; // the descriptor is gone whatever close(2) said
    // EINTR: on Linux the file is closed all the same.
    if (result < 0 && error != EINTR) raise_system_error(SystemOperation::close_file, error, where);
}

void discard_file() {
    if (open_fd < 0) return;
    ::close(open_fd);
    open_fd = -1;
    buffer.clear();
}

bool file_is_open() {
    return open_fd >= 0;
}

void delete_file(std::string_view name) {
    const char* where = "delete_file";
    check_name(name, where);
    const std::string path = cp437_text_to_utf8(name);
    if (!has_wildcard(path)) {
        unlink_one(path.c_str());
        return;
    }
    // The brackets are rejected names, so * and ? are the only wildcards; a
    // backslash is a character like any other. GLOB_MARK ends a directory
    // in '/', and a wildcard leaves those alone.
    glob_t found{};
    glob_error = 0;
    const int result = glob(path.c_str(), GLOB_NOESCAPE | GLOB_MARK, note_glob_error, &found);
    int deleted = 0;
    try {
        if (result == GLOB_NOSPACE) raise_system_error(SystemOperation::delete_file, ENOMEM, where);
        if (result == GLOB_ABORTED)
            raise_system_error(SystemOperation::delete_file, glob_error, where);
        if (result == 0)
            for (std::size_t i = 0; i < found.gl_pathc; ++i) {
                const std::string_view match = found.gl_pathv[i];
                if (match.empty() || match.back() == '/') continue;
                unlink_one(found.gl_pathv[i]);
                ++deleted;
            }
    } catch (...) {
        globfree(&found);
        throw;
    }
    globfree(&found);
    if (deleted == 0) raise_error(error_file_not_found, where);
}
