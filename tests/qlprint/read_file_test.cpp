// The whole-file reader's rules: its cap, a FIFO or device read to its end
// or refused, a link followed or refused, another user's file refused,
// and the words each fault gives a message.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "qlprint/files.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

// A cap of exactly this many bytes (1,048,576) is what the reader words as "1 MB" below, where a
// cap of 4 is worded in bytes.
constexpr std::size_t mb = 1 << 20;

// Writes bytes to fd, then closes it; a reader that stops early (at its
// cap) ends the writing with EPIPE, SIGPIPE held in this thread alone.
void write_all(int fd, const std::string& bytes) {
    // SIGPIPE's default action would end the whole test program. With the signal blocked, write
    // returns -1 instead and the loop can stop. The mask is not restored, since both callers run
    // this on a thread of its own that ends right after.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    // A pipe takes a long text in pieces, so each write goes on from where the last one stopped.
    // Empty bytes skip the loop and go straight to the close.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // The close is what shows the reader the end of the stream. It also means that the caller must
    // not close this descriptor again.
    close(fd);
}

struct Case {
    const char* what;
    // Makes what stands at path.
    std::function<void(const std::string& path)> make;
    // The rows name only the rules they are about; a rule left out keeps the default of ReadRules.
    ReadRules rules;
    ReadFault fault;
    // The system's own words where a system call failed, the reader's words where it refused by a
    // rule, empty when the file was read.
    std::string why;
    std::string bytes; // when read
};

// Each case gets its own directory, so the "file" or "file.target" of one row cannot be met by the
// next.
void check(const Case& c) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir.file("file");
    c.make(path);
    const FileBytes file = read_whole_file(path, c.rules);
    EXPECT_EQ(file.fault, c.fault);
    EXPECT_EQ(file.why, c.why);
    EXPECT_EQ(file.bytes, c.bytes);
    // A system error number goes with just these three faults. Refusals by rule, such as too_large
    // or not_regular, must leave it 0, and so must a good read.
    EXPECT_EQ(file.error != 0, c.fault == ReadFault::cannot_open ||
                                   c.fault == ReadFault::directory ||
                                   c.fault == ReadFault::cannot_read);
}

TEST(QlprintReadFile, EachRuleAndItsWords) {
    // With a cap of 4, the files of 3, 4 and 5 bytes stand on both sides of the limit: 4 bytes are
    // still read, 5 are refused and give no bytes at all.
    const Case cases[] = {
        {"a file under the cap",
         [](auto& path) { write_file(path, "abc"); },
         {.most = 4},
         ReadFault::none,
         "",
         "abc"},
        {"a file of the cap",
         [](auto& path) { write_file(path, "abcd"); },
         {.most = 4},
         ReadFault::none,
         "",
         "abcd"},
        {"an empty file",
         [](auto& path) { write_file(path, ""); },
         {.most = 4},
         ReadFault::none,
         "",
         ""},
        {"a file over the cap",
         [](auto& path) { write_file(path, "abcde"); },
         {.most = 4},
         ReadFault::too_large,
         "larger than 4 bytes",
         ""},
        {"a file over a cap of megabytes",
         [](auto& path) { write_file(path, std::string(mb + 1, 'x')); },
         {.most = mb},
         ReadFault::too_large,
         "larger than 1 MB",
         ""},
        {"a file not there",
         [](auto&) {},
         {.most = 4},
         ReadFault::cannot_open,
         "No such file or directory",
         ""},
        {"a directory",
         [](auto& path) { mkdir(path.c_str(), 0700); },
         {.most = 4},
         ReadFault::directory,
         "Is a directory",
         ""},
        {"a directory as a stream",
         [](auto& path) { mkdir(path.c_str(), 0700); },
         {.most = 4, .stream = true},
         ReadFault::directory,
         "Is a directory",
         ""},
        // Refused without waiting for a writer: there is none.
        {"a FIFO refused",
         [](auto& path) { mkfifo(path.c_str(), 0600); },
         {.most = 4},
         ReadFault::not_regular,
         "not a regular file",
         ""},
        {"a device refused",
         [](auto& path) { symlink("/dev/null", path.c_str()); },
         {.most = 4},
         ReadFault::not_regular,
         "not a regular file",
         ""},
        {"a device as a stream",
         [](auto& path) { symlink("/dev/null", path.c_str()); },
         {.most = 4, .stream = true},
         ReadFault::none,
         "",
         ""},
        {"a link to a file followed",
         [](auto& path) {
             write_file(path + ".target", "abc");
             symlink((path + ".target").c_str(), path.c_str());
         },
         {.most = 4},
         ReadFault::none,
         "",
         "abc"},
        {"a link to a file of this user's refused",
         [](auto& path) {
             // The target belongs to this user and would pass by itself, so the refusal is about
             // the link. The words expected are those of ELOOP, which open gives for a link under
             // O_NOFOLLOW.
             write_file(path + ".target", "abc");
             symlink((path + ".target").c_str(), path.c_str());
         },
         {.most = 4, .own = true},
         ReadFault::cannot_open,
         "Too many levels of symbolic links",
         ""},
        {"a file of this user's own",
         [](auto& path) { write_file(path, "abc"); },
         {.most = 4, .own = true},
         ReadFault::none,
         "",
         "abc"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(QlprintReadFile, AnotherUsersFileIsRefusedWithOwn) {
    // Root gives a file of its own making to another user; any other user
    // reads one of root's, which it may read but does not own.
    ScratchDir dir;
    std::string path = "/etc/passwd";
    if (geteuid() == 0) {
        path = dir.file("file");
        write_file(path, "abc");
        ASSERT_EQ(chown(path.c_str(), 1, 1), 0);
    }
    const FileBytes refused = read_whole_file(path, {.most = mb, .own = true});
    EXPECT_EQ(refused.fault, ReadFault::not_own);
    EXPECT_EQ(refused.why, "not a file of this user's");
    EXPECT_EQ(refused.bytes, "");
    const FileBytes read = read_whole_file(path, {.most = mb});
    EXPECT_EQ(read.fault, ReadFault::none);
    EXPECT_EQ(read.bytes, read_file(path));
}

// A FIFO or a pipe is read to its end with no size known beforehand; one
// longer than the cap is refused, not cut.
TEST(QlprintReadFile, StreamsAreReadToTheirEnd) {
    // 200,000 bytes are more than a Linux pipe holds by default, so the writer has to wait while
    // the reader takes the text in several reads. The last row is one byte over.
    const struct {
        const char* what;
        std::string bytes;
        std::size_t most;
        ReadFault fault;
    } cases[] = {
        {"empty", "", 10, ReadFault::none},
        {"short", "abc", 10, ReadFault::none},
        {"of the cap", std::string(200'000, 'x'), 200'000, ReadFault::none},
        {"over the cap", std::string(200'001, 'x'), 200'000, ReadFault::too_large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.file("fifo");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        // The writer's open waits for the reader's, and the reader's for it.
        std::thread fifo_writer([&] {
            const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) write_all(fd, c.bytes);
        });
        const FileBytes file = read_whole_file(path, {.most = c.most, .stream = true});
        // The thread uses path and c by reference, and destroying a thread that was not joined
        // would end the program.
        fifo_writer.join();
        EXPECT_EQ(file.fault, c.fault);
        EXPECT_EQ(file.bytes, c.fault == ReadFault::none ? c.bytes : "");

        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        std::thread pipe_writer([&] { write_all(ends[1], c.bytes); });
        const FileBytes piped = read_whole_stream(ends[0], c.most);
        // Closed before the join: a writer blocked on a full pipe would wait for ever while a read
        // end is open, and closing it lets the write fail. The other end was closed by write_all.
        close(ends[0]);
        pipe_writer.join();
        EXPECT_EQ(piped.fault, c.fault);
        EXPECT_EQ(piped.why, c.fault == ReadFault::none ? "" : "larger than 200000 bytes");
        EXPECT_EQ(piped.bytes, file.bytes);
    }
}

// A file whose size says nothing of what it holds (as /proc's say 0) is
// read to its end, up to the cap.
TEST(QlprintReadFile, AFileLargerThanItsSizeGivesWhatIsReadUpToTheCap) {
    const std::string path = "/proc/self/status";
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || status.st_size != 0)
        GTEST_SKIP() << path << " is not a file of size 0 here";
    const FileBytes whole = read_whole_file(path, {.most = mb});
    EXPECT_EQ(whole.fault, ReadFault::none);
    // The whole must be longer than the small cap, or the next read would cut nothing.
    ASSERT_GT(whole.bytes.size(), 10u);
    // No too_large here, unlike a regular file whose size shows it to be over the cap: the first
    // 10 bytes come back without a fault. The file starts with the process's name, so two readings
    // agree on them.
    const FileBytes capped = read_whole_file(path, {.most = 10});
    EXPECT_EQ(capped.fault, ReadFault::none);
    EXPECT_EQ(capped.bytes, whole.bytes.substr(0, 10));
}

} // namespace
