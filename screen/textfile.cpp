#include "screen/textfile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "screen/cp437.h"
#include "screen/errors.h"
#include "screen/file_errors.h"

namespace {

// Opens made again when the name went to another file between the open and
// the lock (the program that held it deleted it).
constexpr int open_attempts = 5;

// Big enough that a job file of some megabytes goes out in few writes.
constexpr std::size_t buffer_size = 64 * 1024;

int open_fd = -1;
std::string buffer; // taken lines not yet written out

// The lock on the file last created: a second descriptor of the same open
// file description, so the lock outlives close_file.
int lock_fd = -1;

// The directory the file last created was made in, held as long as its
// lock: every later use of the name goes through it, so a working directory
// deeper than PATH_MAX works, and the name is looked up where it was made.
int dir_fd = -1;

// The name of the file last created, relative to dir_fd (a name open(2)
// took is shorter than PATH_MAX). The fatal-signal handlers may only unlink
// it, and only while `unfinished`: from its creation until it is complete.
char created_name[PATH_MAX];
volatile sig_atomic_t unfinished = 0;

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

// A descriptor of the current directory, however deep it lies; one that
// is gone still opens, and a file made in it is then the path not found.
int open_current_directory(const char* where) {
    const int fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) raise_system_error(SystemOperation::create_file, errno, where);
    return fd;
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

// Opens the file for writing without following a symbolic link and without
// emptying it. Anything but a regular file of the user's own under this one
// name (a link, a hard-linked file, a pipe, a device, another user's file)
// is left as it is and refused as a path that cannot be used.
int open_own_file(const std::string& path, const char* where) {
    // Not blocking on a FIFO of that name, nor taking a terminal of it as
    // the controlling one.
    const int fd =
        ::openat(dir_fd, path.c_str(),
                 O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) raise_system_error(SystemOperation::create_file, errno, where);
    struct stat st;
    if (fstat(fd, &st) < 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid()) {
        ::close(fd);
        raise_error(error_path_not_found, where);
    }
    return fd;
}

enum class Lock { taken, held_elsewhere, replaced };

// An exclusive lock on the open file description, so that a second program
// in the same directory neither writes into this job nor prints it. A lock
// on a file whose name has meanwhile gone to another file is worth nothing.
Lock lock_file(int fd, const std::string& path) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // A file system that keeps no locks (ENOLCK, EINVAL) still takes the job.
    if (fcntl(fd, F_OFD_SETLK, &lock) < 0 && (errno == EAGAIN || errno == EACCES))
        return Lock::held_elsewhere;
    struct stat opened, named;
    if (fstat(fd, &opened) < 0 || fstatat(dir_fd, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) < 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return Lock::replaced;
    return Lock::taken;
}

// Empties the locked file and makes it the open one.
void start_writing(int fd, const std::string& path, const char* where) {
    if (ftruncate(fd, 0) < 0) {
        const int error = errno;
        ::close(fd);
        raise_system_error(SystemOperation::create_file, error, where);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    open_fd = fd;
    buffer.clear();
    buffer.reserve(buffer_size);
    if (path.size() < sizeof created_name) {
        std::memcpy(created_name, path.c_str(), path.size() + 1);
        unfinished = 1;
    } else {
        created_name[0] = '\0';
    }
}

// Async-signal-safe.
void unlink_unfinished() {
    if (unfinished) ::unlinkat(dir_fd, created_name, 0);
}

} // namespace

void create_file(std::string_view name) {
    const char* where = "create_file";
    if (open_fd >= 0) raise_error(error_file_already_open, where);
    check_name(name, where);
    // An absolute name is used as it is: openat takes no directory for it.
    const std::string path = cp437_text_to_utf8(name);
    release_file_lock(); // of an earlier pass: it would refuse this one
    dir_fd = open_current_directory(where);
    try {
        for (int attempt = 1;; ++attempt) {
            const int fd = open_own_file(path, where);
            const Lock lock = lock_file(fd, path);
            if (lock == Lock::taken) {
                start_writing(fd, path, where);
                return;
            }
            ::close(fd);
            if (lock == Lock::held_elsewhere || attempt == open_attempts)
                raise_error(error_file_already_open, where);
        }
    } catch (...) {
        release_file_lock();
        throw;
    }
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
    unfinished = 0; // every byte is written
    const int result = ::close(open_fd);
    const int error = errno;
    open_fd = -1; // the descriptor is gone whatever close(2) said
    // EINTR: on Linux the file is closed all the same.
    if (result < 0 && error != EINTR) raise_system_error(SystemOperation::close_file, error, where);
}

void discard_file() {
    if (open_fd >= 0) {
        unlink_unfinished(); // cut short: no half a job is left
        unfinished = 0;
        ::close(open_fd);
        open_fd = -1;
        buffer.clear();
    }
    release_file_lock();
}

void release_file_lock() {
    if (lock_fd >= 0) ::close(lock_fd);
    lock_fd = -1;
    if (dir_fd >= 0) ::close(dir_fd);
    dir_fd = -1;
}

void remove_unfinished_file() {
    unlink_unfinished();
}

bool created_file_remains() {
    if (lock_fd < 0 || dir_fd < 0) return false;
    struct stat held, named;
    return fstat(lock_fd, &held) == 0 &&
           fstatat(dir_fd, created_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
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
