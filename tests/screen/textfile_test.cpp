#include "screen/textfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "screen/ending.h"
#include "screen/errors.h"
#include "screen/file_errors.h"
#include "screen/memory_backend.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

void expect_error(const std::function<void()>& operation, int number, std::string_view where) {
    try {
        operation();
        ADD_FAILURE() << "no error, " << number << " expected";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number, number);
        EXPECT_EQ(std::string_view(e.where), where);
    }
}

void put_file(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A soft limit of this process for one test, the old one back afterwards.
struct ScopedLimit {
    int resource;
    rlimit saved;
    ScopedLimit(int r, rlim_t soft) : resource(r) {
        getrlimit(resource, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = soft;
        setrlimit(resource, &lowered);
    }
    void lift() { setrlimit(resource, &saved); }
    ~ScopedLimit() { lift(); }
};

// A write past the file size limit then fails with EFBIG instead of ending
// the test program (the terminal backend lets the program's own SIGXFSZ go
// the same way).
struct ScopedIgnoreFileSizeSignal {
    void (*saved)(int) = signal(SIGXFSZ, SIG_IGN);
    ~ScopedIgnoreFileSizeSignal() { signal(SIGXFSZ, saved); }
};

// Each test in a fresh directory of its own, which is also the current one.
struct TextFileTest : ::testing::Test {
    fs::path home, dir;
    void SetUp() override {
        home = fs::current_path();
        char name[] = "/tmp/qlabels-textfile-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        fs::current_path(dir);
    }
    void TearDown() override {
        discard_file();
        fs::current_path(home);
        fs::remove_all(dir);
    }
    bool directory_empty() const { return fs::is_empty(dir); }
};

TEST(FileErrors, TableRowByRow) {
    using Op = SystemOperation;
    const struct Row {
        Op operation;
        int error;
        int number;
    } rows[] = {
        {Op::create_file, ENOENT, 76},      {Op::create_file, ENOTDIR, 76},
        {Op::create_file, ELOOP, 76},       {Op::create_file, ENAMETOOLONG, 64},
        {Op::create_file, EINVAL, 64},      {Op::create_file, EILSEQ, 64},
        {Op::create_file, EACCES, 75},      {Op::create_file, EPERM, 75},
        {Op::create_file, EISDIR, 75},      {Op::create_file, ENOSPC, 67},
        {Op::create_file, EDQUOT, 67},      {Op::create_file, EMFILE, 67},
        {Op::create_file, ENFILE, 67},      {Op::create_file, EROFS, 70},
        {Op::create_file, ETXTBSY, 70},     {Op::create_file, EBUSY, 70},
        {Op::create_file, ENXIO, 71},       {Op::create_file, ENODEV, 71},
        {Op::create_file, ENOMEDIUM, 71},   {Op::create_file, ESTALE, 71},
        {Op::create_file, EMEDIUMTYPE, 72}, {Op::create_file, EUCLEAN, 72},
        {Op::create_file, EBADMSG, 72},     {Op::create_file, EIO, 57},
        {Op::create_file, ENOMEM, 7},       {Op::create_file, EOVERFLOW, 57},

        {Op::write_file, ENOSPC, 61},       {Op::write_file, EDQUOT, 61},
        {Op::write_file, EFBIG, 61},        {Op::write_file, EBADF, 52},
        {Op::write_file, EACCES, 75},       {Op::write_file, EPERM, 75},
        {Op::write_file, EINVAL, 75},       {Op::write_file, EROFS, 70},
        {Op::write_file, ETXTBSY, 70},      {Op::write_file, EAGAIN, 70},
        {Op::write_file, ENXIO, 71},        {Op::write_file, ENODEV, 71},
        {Op::write_file, ENOMEDIUM, 71},    {Op::write_file, ESTALE, 71},
        {Op::write_file, EMEDIUMTYPE, 72},  {Op::write_file, EUCLEAN, 72},
        {Op::write_file, EBADMSG, 72},      {Op::write_file, EIO, 57},
        {Op::write_file, ENOMEM, 7},        {Op::write_file, EPIPE, 57},

        {Op::close_file, ENOSPC, 61},       {Op::close_file, EDQUOT, 61},
        {Op::close_file, EFBIG, 61},        {Op::close_file, EACCES, 75},
        {Op::close_file, EIO, 57},          {Op::close_file, EOVERFLOW, 57},

        {Op::delete_file, ENOENT, 53},      {Op::delete_file, ENOTDIR, 53},
        {Op::delete_file, ELOOP, 53},       {Op::delete_file, ENAMETOOLONG, 64},
        {Op::delete_file, EINVAL, 64},      {Op::delete_file, EILSEQ, 64},
        {Op::delete_file, EACCES, 75},      {Op::delete_file, EPERM, 75},
        {Op::delete_file, EISDIR, 75},      {Op::delete_file, EBUSY, 75},
        {Op::delete_file, EROFS, 70},       {Op::delete_file, ENXIO, 71},
        {Op::delete_file, ENODEV, 71},      {Op::delete_file, ENOMEDIUM, 71},
        {Op::delete_file, ESTALE, 71},      {Op::delete_file, EMEDIUMTYPE, 72},
        {Op::delete_file, EUCLEAN, 72},     {Op::delete_file, EBADMSG, 72},
        {Op::delete_file, EIO, 57},         {Op::delete_file, ENOMEM, 7},
        {Op::delete_file, ENOSPC, 57},

        {Op::start_command, ENOMEM, 7},     {Op::start_command, EAGAIN, 7},
        {Op::start_command, ENOENT, 5},     {Op::start_command, EACCES, 5},
        {Op::start_command, ENOEXEC, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(r.operation)) + " " + strerror(r.error));
        EXPECT_EQ(system_error_number(r.operation, r.error), r.number);
    }
}

TEST_F(TextFileTest, CreateEmptiesAnExistingFileAndTakesTheNameAsGiven) {
    put_file("Name.Fil", "an earlier job");
    create_file("Name.Fil");
    EXPECT_TRUE(file_is_open());
    close_file();
    EXPECT_FALSE(file_is_open());
    EXPECT_EQ(file_contents("Name.Fil"), "");
    EXPECT_FALSE(fs::exists("NAME.FIL"));
    EXPECT_FALSE(fs::exists("name.fil"));

    // A name beginning with '/' is complete already; code page 437 becomes
    // UTF-8.
    create_file((dir / "caf\x82.fil").string());
    write_line("x");
    close_file();
    EXPECT_EQ(file_contents(dir / "café.fil"), "x\r\n");
}

TEST_F(TextFileTest, LinesGoOutUnchangedEachEndingInCrLf) {
    create_file("name.fil");
    write_line(std::string("Jane\0\0 Doe\0", 11));
    write_line("");
    write_line("\\v+.09i");
    write_line("\r\n\x1a\xff");
    close_file();
    EXPECT_EQ(file_contents("name.fil"),
              std::string("Jane\0\0 Doe\0\r\n\r\n\\v+.09i\r\n\r\n\x1a\xff\r\n", 30));
}

TEST_F(TextFileTest, MegabytesOfLinesArriveWholeAndInOrder) {
    // As many labels as a count can ask for, each line different.
    std::string expected;
    create_file("name.fil");
    for (int label = 0; label < 32767; ++label)
        for (int line = 0; line < 4; ++line) {
            std::string text = std::to_string(label) + ":" + std::to_string(line);
            text.resize(line == 2 ? 30 : 25, '\0');
            write_line(text);
            expected += text + "\r\n";
        }
    close_file();
    EXPECT_EQ(expected.size(), 32767u * (27 + 27 + 32 + 27));
    EXPECT_TRUE(file_contents("name.fil") == expected);
}

TEST_F(TextFileTest, NamesRefused) {
    const struct Case {
        std::string name;
        int number;
    } cases[] = {
        {"", 52},           {"a\"b", 64},     {"a+b", 64},
        {"a,b", 64},        {"a:b", 64},      {"a;b", 64},
        {"a<b", 64},        {"a=b", 64},      {"a>b", 64},
        {"a[b", 64},        {"a]b", 64},      {"a|b", 64},
        {"name\t.fil", 64}, {"\x1f.fil", 64}, {std::string("a\0b", 3), 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_error([&] { create_file(c.name); }, c.number, "create_file");
        EXPECT_FALSE(file_is_open());
        expect_error([&] { delete_file(c.name); }, c.number, "delete_file");
    }
    EXPECT_TRUE(directory_empty());
}

TEST_F(TextFileTest, CreateWhileAFileIsOpenLeavesThatFileAsItWas) {
    create_file("name.fil");
    write_line("first");
    expect_error([] { create_file("other.fil"); }, 55, "create_file");
    write_line("second");
    close_file();
    EXPECT_EQ(file_contents("name.fil"), "first\r\nsecond\r\n");
    EXPECT_FALSE(fs::exists("other.fil"));
}

TEST_F(TextFileTest, WriteWithoutAFileIsABadFileNumberAndCloseDoesNothing) {
    expect_error([] { write_line("x"); }, 52, "write_line");
    close_file();
    EXPECT_FALSE(file_is_open());
}

TEST_F(TextFileTest, CreateFaultsOfTheFileSystem) {
    fs::create_directory("name.fil");
    put_file("plain", "");
    ASSERT_EQ(mkfifo("pipe.fil", 0600), 0);
    const struct Case {
        const char* what;
        std::string name;
        int number;
    } cases[] = {
        {"a directory of that name", "name.fil", 75},
        {"a directory that does not exist", "no/such/name.fil", 76},
        {"a file on the way", "plain/name.fil", 76},
        {"a name too long", std::string(300, 'n'), 64},
        // Nobody reads it: not waited on.
        {"a pipe of that name", "pipe.fil", 71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_error([&] { create_file(c.name); }, c.number, "create_file");
        EXPECT_FALSE(file_is_open());
    }
}

// A directory the user may not write in refuses the file. Root may write
// anywhere, so the create is made in a child that runs as nobody there.
TEST_F(TextFileTest, CreateInADirectoryThatMayNotBeWritten) {
    fs::create_directory("locked");
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_exec | fs::perms::others_exec);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(200);
        try {
            create_file("locked/name.fil");
        } catch (const NumberedError& e) {
            _exit(e.number);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 200: root here cannot become another user (a user namespace without
    // one); the refusal cannot be made.
    if (WEXITSTATUS(status) != 200) {
        EXPECT_EQ(WEXITSTATUS(status), 75);
    }
    EXPECT_TRUE(fs::is_empty("locked"));
    fs::permissions("locked", fs::perms::owner_all);
}

TEST_F(TextFileTest, CreateInACurrentDirectoryThatIsGone) {
    fs::create_directory("gone");
    fs::current_path("gone");
    fs::remove(dir / "gone");
    expect_error([] { create_file("name.fil"); }, 76, "create_file");
    EXPECT_FALSE(file_is_open());
}

TEST_F(TextFileTest, CreateWithNoFileHandleFree) {
    const int next = dup(0); // the lowest descriptor free
    ASSERT_GE(next, 0);
    close(next);
    {
        ScopedLimit limit(RLIMIT_NOFILE, static_cast<rlim_t>(next));
        expect_error([] { create_file("name.fil"); }, 67, "create_file");
    }
    EXPECT_FALSE(file_is_open());
    create_file("name.fil");
    EXPECT_TRUE(file_is_open());
}

TEST_F(TextFileTest, AFullDiskKeepsWhatIsBufferedForTheRetry) {
    ScopedIgnoreFileSizeSignal ignore;
    // Lines that fit in the buffer go out at the close, which reports the
    // full disk and, made again, reports it again: nothing was dropped.
    // Discarded, the file cut short is gone.
    {
        ScopedLimit limit(RLIMIT_FSIZE, 0);
        create_file("name.fil");
        write_line("Jane Doe");
        write_line("\\v+.09i");
        expect_error([] { close_file(); }, 61, "close_file");
        EXPECT_TRUE(file_is_open());
        expect_error([] { close_file(); }, 61, "close_file");
        discard_file();
    }
    EXPECT_FALSE(file_is_open());
    EXPECT_TRUE(directory_empty());

    // Lines enough to fill the buffer: the write-out in write_line fails.
    ScopedLimit limit(RLIMIT_FSIZE, 0);
    create_file("name.fil");
    const std::string line(98, 'x');
    int written = 0;
    try {
        for (; written < 10000; ++written)
            write_line(line);
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number, 61);
        EXPECT_STREQ(e.where, "write_line");
    }
    EXPECT_GT(written, 100);
    EXPECT_LT(written, 1000);
}

// The limit stops a write part way; made again once there is room, the same
// write_line and close_file go on where they stopped, and the file holds
// every line once.
TEST_F(TextFileTest, ARetryAfterTheFileSizeLimitNeitherLosesNorDoublesALine) {
    ScopedIgnoreFileSizeSignal ignore;
    std::string expected;
    int failures = 0;
    {
        ScopedLimit limit(RLIMIT_FSIZE, 100'000);
        create_file("name.fil");
        for (int i = 0; i < 3000; ++i) {
            std::string text = "line " + std::to_string(i);
            text.resize(98, '.');
            for (;;) {
                try {
                    write_line(text);
                    break;
                } catch (const NumberedError& e) {
                    ASSERT_EQ(e.number, 61);
                    ++failures;
                    limit.lift();
                }
            }
            expected += text + "\r\n";
        }
    }
    close_file();
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(file_contents("name.fil") == expected);

    ScopedLimit limit(RLIMIT_FSIZE, 1000);
    create_file("name.fil");
    for (int i = 0; i < 20; ++i)
        write_line(std::string(98, static_cast<char>('a' + i)));
    expect_error([] { close_file(); }, 61, "close_file");
    EXPECT_EQ(fs::file_size("name.fil"), 1000u);
    limit.lift();
    close_file();
    EXPECT_FALSE(file_is_open());
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += std::string(98, static_cast<char>('a' + i)) + "\r\n";
    EXPECT_TRUE(file_contents("name.fil") == twenty);
}

TEST_F(TextFileTest, TheProgramsEndingsWriteOutWhatIsBuffered) {
    const struct Case {
        const char* what;
        void (*ending)();
        int status;
    } cases[] = {
        {"normal end", [] { end_program(); }, 0},
        {"hang-up", hang_up_ending, 128 + SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use_memory_backend();
        create_file("name.fil");
        write_line("Jane Doe");
        try {
            c.ending();
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.status, c.status);
        }
        EXPECT_FALSE(file_is_open());
        EXPECT_EQ(file_contents("name.fil"), "Jane Doe\r\n");
    }
}

// An ending whose write-out fails leaves no file cut short behind.
TEST_F(TextFileTest, AnEndingThatCannotWriteOutRemovesTheFile) {
    ScopedIgnoreFileSizeSignal ignore;
    ScopedLimit limit(RLIMIT_FSIZE, 10);
    use_memory_backend();
    create_file("name.fil");
    write_line("Jane Doe, a line longer than the limit");
    try {
        end_program();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_FALSE(file_is_open());
    EXPECT_TRUE(directory_empty());
}

// What stands at the name and is not a regular file of the user's own with
// that one name is refused untouched: nothing is written through a link,
// and nothing outside the directory is created or changed.
TEST_F(TextFileTest, CreateRefusesWhatIsNotTheUsersOwnFile) {
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directory(elsewhere);
    put_file(elsewhere / "victim.txt", "precious");
    struct Case {
        const char* what;
        std::function<void()> place; // puts it at name.fil
        int number;
    };
    std::vector<Case> cases = {
        {"a symbolic link to a file",
         [&] { fs::create_symlink(elsewhere / "victim.txt", "name.fil"); }, 76},
        {"a dangling symbolic link",
         [&] { fs::create_symlink(elsewhere / "made.txt", "name.fil"); }, 76},
        {"a symbolic link to a directory",
         [&] { fs::create_directory_symlink(elsewhere, "name.fil"); }, 76},
        {"a hard link", [&] { fs::create_hard_link(elsewhere / "victim.txt", "name.fil"); }, 76},
        // Nobody reads it: not waited on.
        {"a pipe nobody reads", [] { ASSERT_EQ(mkfifo("name.fil", 0600), 0); }, 71},
    };
    // Only root can give a file to another user (and only where that user
    // exists in the user namespace).
    // The other user is nobody, unless the tests run as nobody.
    const uid_t other = geteuid() == 65534 ? 65533 : 65534;
    put_file("probe", "");
    const bool can_give_away = chown("probe", other, other) == 0;
    fs::remove("probe");
    if (can_give_away)
        cases.push_back({"another user's file",
                         [other] {
                             put_file("name.fil", "theirs");
                             ASSERT_EQ(chown("name.fil", other, other), 0);
                         },
                         76});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.place();
        struct stat before;
        ASSERT_EQ(lstat("name.fil", &before), 0);
        expect_error([] { create_file("name.fil"); }, c.number, "create_file");
        EXPECT_FALSE(file_is_open());
        struct stat after;
        ASSERT_EQ(lstat("name.fil", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(file_contents(elsewhere / "victim.txt"), "precious");
        EXPECT_FALSE(fs::exists(elsewhere / "made.txt"));
        fs::remove("name.fil");
    }

    // A pipe that somebody reads opens, and is refused all the same.
    ASSERT_EQ(mkfifo("name.fil", 0600), 0);
    const int reader = open("name.fil", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    expect_error([] { create_file("name.fil"); }, 76, "create_file");
    char byte;
    EXPECT_EQ(read(reader, &byte, 1), 0); // nothing was written into it
    close(reader);
}

// A lock as another program takes it: its own open of the file.
int lock_as_another_program(const char* name) {
    const int fd = open(name, O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lock) < 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// The job is locked from its creation until the lock is let go: a second
// program finds it held and writes nothing; a program that ends lets it go.
TEST_F(TextFileTest, TheLockKeepsEveryOtherProgramOut) {
    create_file("name.fil");
    write_line("Alice");
    EXPECT_EQ(lock_as_another_program("name.fil"), -1);
    close_file();
    EXPECT_EQ(lock_as_another_program("name.fil"), -1); // held after the close too
    release_file_lock();
    int other = lock_as_another_program("name.fil");
    ASSERT_GE(other, 0);
    expect_error([] { create_file("name.fil"); }, 55, "create_file");
    EXPECT_FALSE(file_is_open());
    EXPECT_EQ(file_contents("name.fil"), "Alice\r\n");
    close(other);

    // A new pass of this program takes its own lock again, and a discard
    // lets it go.
    create_file("name.fil");
    close_file();
    create_file("name.fil");
    EXPECT_EQ(lock_as_another_program("name.fil"), -1);
    discard_file();
    EXPECT_FALSE(fs::exists("name.fil"));

    // A program that dies holding the lock leaves none behind.
    const pid_t child = fork();
    if (child == 0) {
        create_file("name.fil");
        write_line("Bob");
        close_file();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    create_file("name.fil");
    close_file();
    EXPECT_EQ(file_contents("name.fil"), "");
}

// The fatal-signal handlers' removal takes the file only while it is
// being written.
TEST_F(TextFileTest, OnlyAFileBeingWrittenIsRemovedOnAFatalSignal) {
    create_file("name.fil");
    write_line("Jane Doe");
    remove_unfinished_file();
    EXPECT_FALSE(fs::exists("name.fil"));
    discard_file();

    create_file("name.fil");
    write_line("Jane Doe");
    close_file();
    remove_unfinished_file();
    EXPECT_EQ(file_contents("name.fil"), "Jane Doe\r\n");
}

// A chain of directories inside the test's own, entered one step at a time
// until the working directory's path is longer than PATH_MAX (no full path
// of it can be opened); left and removed the same way.
struct DeepDirectory {
    const std::string step = std::string(200, 'd');
    int depth = 0;
    DeepDirectory() {
        while (depth * static_cast<int>(step.size() + 1) <= PATH_MAX &&
               mkdir(step.c_str(), 0700) == 0 && chdir(step.c_str()) == 0)
            ++depth;
    }
    ~DeepDirectory() {
        for (; depth > 0; --depth) {
            unlink("name.fil");
            if (chdir("..") != 0 || rmdir(step.c_str()) != 0) ADD_FAILURE() << "left behind";
        }
    }
};

// Deeper than PATH_MAX the file is made, written, found and removed by its
// name in the directory, the fatal-signal removal too.
TEST_F(TextFileTest, AWorkingDirectoryDeeperThanPathMax) {
    DeepDirectory deep;
    ASSERT_GT(deep.depth * static_cast<int>(deep.step.size() + 1), PATH_MAX);
    create_file("name.fil");
    write_line("Jane Doe");
    close_file();
    EXPECT_EQ(file_contents("name.fil"), "Jane Doe\r\n");
    EXPECT_TRUE(created_file_remains());

    create_file("name.fil");
    write_line("Jane Doe");
    remove_unfinished_file();
    EXPECT_NE(access("name.fil", F_OK), 0);
    discard_file();
}

// Whether the file created is still there: not once its name is another
// file's, it is deleted, its directory is gone, or its lock is let go.
TEST_F(TextFileTest, WhetherTheFileCreatedRemains) {
    EXPECT_FALSE(created_file_remains());
    create_file("name.fil");
    EXPECT_TRUE(created_file_remains());
    close_file();
    EXPECT_TRUE(created_file_remains());
    fs::rename("name.fil", "old.fil");
    put_file("name.fil", "x");
    EXPECT_FALSE(created_file_remains());
    fs::remove("name.fil");
    fs::rename("old.fil", "name.fil");
    EXPECT_TRUE(created_file_remains());
    fs::remove("name.fil");
    EXPECT_FALSE(created_file_remains());

    fs::create_directory("sub");
    fs::current_path("sub");
    create_file("name.fil");
    close_file();
    fs::current_path(dir);
    EXPECT_TRUE(created_file_remains()) << "found in its own directory";
    fs::remove_all("sub");
    EXPECT_FALSE(created_file_remains());

    create_file("name.fil");
    close_file();
    release_file_lock();
    EXPECT_FALSE(created_file_remains());
}

TEST_F(TextFileTest, DeleteRemovesEveryMatchAndOnlyFiles) {
    for (const char* name : {"name.fil", "a.fil", "b.fil", "c.txt", "keep.fi"})
        put_file(name, "x");
    fs::create_directory("d.fil");
    delete_file("name.fil");
    EXPECT_FALSE(fs::exists("name.fil"));
    delete_file("*.fil");
    EXPECT_FALSE(fs::exists("a.fil"));
    EXPECT_FALSE(fs::exists("b.fil"));
    EXPECT_TRUE(fs::exists("c.txt"));
    EXPECT_TRUE(fs::exists("keep.fi"));
    EXPECT_TRUE(fs::is_directory("d.fil"));
    delete_file("?.txt");
    EXPECT_FALSE(fs::exists("c.txt"));
}

TEST_F(TextFileTest, DeleteFaults) {
    fs::create_directory("sub");
    const struct Case {
        const char* what;
        const char* name;
        int number;
    } cases[] = {
        {"no such file", "name.fil", 53},
        {"no such directory", "no/such/name.fil", 53},
        {"a wildcard matching nothing", "*.fil", 53},
        {"a wildcard in no such directory", "no/*.fil", 53},
        {"a wildcard matching only a directory", "s?b", 53},
        {"a directory", "sub", 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_error([&] { delete_file(c.name); }, c.number, "delete_file");
    }
    EXPECT_TRUE(fs::is_directory("sub"));
}

} // namespace
