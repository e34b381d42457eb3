#include "qlprint/files.h"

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

[[noreturn]] void fail_errno(const std::string& path, int error) {
    fail(path + ": " + std::strerror(error));
}

} // namespace

bool same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat first {
    }, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

OutputFile::~OutputFile() {
    if (fd >= 0) close(fd);
    const HeldSignals held;
    if (!done && !temp_path.empty()) unlink(temp_path.c_str());
    forget_on_signal(signal_slot);
}

void open_output(OutputFile& file, const std::string& path) {
    file.path = path;
    // Only a regular file is replaced: a rename over a device or a
    // directory would put the labels where they do not belong.
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        fail(path + (S_ISDIR(status.st_mode) ? ": is a directory" : ": not a regular file"));
    // Hidden and in the same directory, so the rename stays on one file system.
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = directory + "." + base + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const HeldSignals held;
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) fail_errno(path, errno);
    file.fd = fd;
    file.temp_path = name.data();
    file.signal_slot = remove_on_signal(file.temp_path.c_str());
    if (file.signal_slot < 0) fail(path + ": the name is too long");
    // mkostemp makes the file private; give it the mode a new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

namespace {

constexpr std::size_t buffer_size = 1 << 16;

void flush(OutputFile& file) {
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
    if (close(file.fd) != 0 && file.error == 0) file.error = errno;
    file.fd = -1;
    if (file.error != 0) fail_errno(file.path, file.error);
    const HeldSignals held;
    if (rename(file.temp_path.c_str(), file.path.c_str()) != 0) fail_errno(file.path, errno);
    file.done = true;
    forget_on_signal(file.signal_slot);
    file.signal_slot = -1;
}
