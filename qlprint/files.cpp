#include "qlprint/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "qlprint/diagnostics.h"
#include "qlprint/interrupt.h"

namespace {

bool private_outputs = false;

[[noreturn]] void fail_errno(const std::string& path, int error) {
    fail(path + ": " + std::strerror(error));
}

// Whole megabytes are shown as such, other caps in bytes: 16 << 20 gives "16 MB", 1000 gives "1000
// bytes".
std::string too_large_words(std::size_t most) {
    constexpr std::size_t mb = 1 << 20;
    return "larger than " + (most >= mb && most % mb == 0 ? std::to_string(most / mb) + " MB"
                                                          : std::to_string(most) + " bytes");
}

void set_fault(FileBytes& file, ReadFault fault, int error, std::size_t most) {
    file.bytes.clear();
    file.fault = fault;
    file.error = error;
    file.why = fault == ReadFault::not_regular ? "not a regular file"
               : fault == ReadFault::not_own   ? "not a file of this user's"
               : fault == ReadFault::too_large ? too_large_words(most)
                                               : std::strerror(error);
}

// Reads fd to its end, at most one byte more than most: that byte tells a
// stream longer than the cap; a regular file that grew gives its first
// most bytes. size is what the file is expected to hold.
void read_to_end(int fd, std::size_t most, std::size_t size, bool stream, FileBytes& file) {
    std::string& bytes = file.bytes;
    const std::size_t limit = most + 1;
    // Room for one byte more than expected lets the read that finds the end happen without growing
    // the buffer: a file of 100000 bytes gets 100001, unless the cap is lower.
    bytes.resize(std::min(limit, std::max<std::size_t>(size + 1, 1 << 16)));
    std::size_t have = 0;
    for (;;) {
        // The buffer must have room before each read, since a read of zero bytes returns 0 and
        // would pass for the end of the file.
        if (have == bytes.size()) {
            if (have == limit) break;
            bytes.resize(std::min(limit, have * 2));
        }
        const ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return set_fault(file, ReadFault::cannot_read, errno, most);
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have > most && stream) return set_fault(file, ReadFault::too_large, 0, most);
    bytes.resize(std::min(have, most));
}

} // namespace

FileBytes read_whole_file(const std::string& path, const ReadRules& rules) {
    FileBytes file;
    // O_NOFOLLOW makes the open itself fail on a final symbolic link, so that case comes back as
    // cannot_open.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (rules.stream ? 0 : O_NONBLOCK) |
                      (rules.own ? O_NOFOLLOW : 0);
    const int fd = open(path.c_str(), flags);
    if (fd < 0) {
        set_fault(file, ReadFault::cannot_open, errno, rules.most);
        return file;
    }
    struct stat status {};
    // The checks use the open descriptor, not the path, so they hold for the very file that is
    // read. A directory needs its own test because it can be opened for reading.
    if (fstat(fd, &status) != 0) {
        set_fault(file, ReadFault::cannot_read, errno, rules.most);
    } else if (S_ISDIR(status.st_mode)) {
        set_fault(file, ReadFault::directory, EISDIR, rules.most);
    } else if (!S_ISREG(status.st_mode) && !rules.stream) {
        set_fault(file, ReadFault::not_regular, 0, rules.most);
    } else if (rules.own && status.st_uid != geteuid()) {
        set_fault(file, ReadFault::not_own, 0, rules.most);
    } else if (!S_ISREG(status.st_mode)) {
        read_to_end(fd, rules.most, 0, true, file);
    } else if (static_cast<unsigned long long>(status.st_size) > rules.most) {
        set_fault(file, ReadFault::too_large, 0, rules.most);
    } else {
        read_to_end(fd, rules.most, static_cast<std::size_t>(status.st_size), false, file);
    }
    close(fd);
    return file;
}

FileBytes read_whole_stream(int fd, std::size_t most) {
    FileBytes file;
    read_to_end(fd, most, 0, true, file);
    return file;
}

bool same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat first {
    }, second{};
    // Links are followed, and a path that cannot be looked up matches only its own text.
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

OutputFile::~OutputFile() {
    if (fd >= 0) close(fd);
    const HeldSignals held;
    // temp_path is empty until the new file exists, so an open that failed early removes nothing.
    if (!done && !temp_path.empty()) unlink(temp_path.c_str());
    forget_on_signal(signal_slot);
}

void set_private_outputs(bool on) {
    private_outputs = on;
}

void open_output(OutputFile& file, const std::string& path, mode_t mode) {
    file.path = path;
    // Only a regular file is replaced: a rename over a device or a
    // directory would put the labels where they do not belong.
    struct stat status {};
    const bool exists = stat(path.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode))
        fail(path + (S_ISDIR(status.st_mode) ? ": is a directory" : ": not a regular file"));
    if (exists) {
        file.mode = status.st_mode & mode & 0777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        file.mode = mode & (private_outputs ? 0600 : 0777) & ~mask;
    }
}

namespace {

constexpr std::size_t buffer_size = 1 << 16;

// Makes the new file beside the old one; a failure is kept in file.error.
void create(OutputFile& file) {
    // Hidden and in the same directory, so the rename stays on one file system.
    const std::string& path = file.path;
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = directory + "." + base + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const HeldSignals held;
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return;
    }
    file.fd = fd;
    file.temp_path = name.data();
    file.signal_slot = remove_on_signal(file.temp_path.c_str());
    if (file.signal_slot < 0) file.error = ENAMETOOLONG;
    // mkostemp makes the file private; give it the mode it is to have.
    fchmod(fd, file.mode);
}

void flush(OutputFile& file) {
    if (file.fd < 0 && file.error == 0) create(file);
    const char* bytes = file.buffer.data();
    std::size_t size = file.buffer.size();
    while (size > 0 && file.error == 0) {
        const ssize_t n = write(file.fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.error = errno;
            break;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    file.buffer.clear();
}

} // namespace

void write_output(OutputFile& file, const char* bytes, std::size_t size) {
    if (file.error != 0) return;
    file.buffer.append(bytes, size);
    if (file.buffer.size() >= buffer_size) flush(file);
}

void commit_output(OutputFile& file) {
    flush(file);
    if (file.error == 0 && fsync(file.fd) != 0) file.error = errno;
    if (file.fd >= 0 && close(file.fd) != 0 && file.error == 0) file.error = errno;
    file.fd = -1;
    if (file.error != 0) fail_errno(file.path, file.error);
    const HeldSignals held;
    if (rename(file.temp_path.c_str(), file.path.c_str()) != 0) fail_errno(file.path, errno);
    file.done = true;
    forget_on_signal(file.signal_slot);
    file.signal_slot = -1;
}
