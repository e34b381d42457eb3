// What qlprint leaves when a run goes wrong: no temporary file after any
// signal that ends it or a file size limit, standard input never
// overwritten, an output keeping its mode, a full standard output told.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/qlprint/qlprint_helpers.h"

namespace {

std::vector<std::string> sorted_entries(const std::string& dir) {
    std::vector<std::string> entries = directory_entries(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string big_job(int count) {
    std::vector<std::vector<std::string>> labels;
    for (int i = 1; i <= count; ++i)
        labels.push_back({'N' + std::to_string(i) + " Street", "Town", "Zip"});
    return label_job(labels);
}

// The signal's action in this process for the child to inherit, and no
// core file, for as long as it lives.
struct ChildSignal {
    int signal;
    struct sigaction before {};
    rlimit core_before{};
    ChildSignal(int number, void (*action)(int)) : signal(number) {
        struct sigaction wanted {};
        wanted.sa_handler = action;
        sigemptyset(&wanted.sa_mask);
        sigaction(signal, &wanted, &before);
        getrlimit(RLIMIT_CORE, &core_before);
        rlimit none = core_before;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &none);
    }
    ~ChildSignal() {
        sigaction(signal, &before, nullptr);
        setrlimit(RLIMIT_CORE, &core_before);
    }
};

// Killed mid-write by each kind of signal that ends a process: the
// temporary goes, and the run dies by the signal as without a handler.
TEST(QlprintFaults, EveryFatalSignalLeavesNoTemporaryFile) {
    const std::string job = big_job(12000);
    for (const int signal : {SIGUSR1, SIGPIPE, SIGALRM, SIGXCPU, SIGPROF, SIGSYS, SIGABRT, SIGSEGV,
                             SIGBUS, SIGRTMIN + 2}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchDir dir;
        write_file(dir.file("name.fil"), job);
        const ChildSignal inherited(signal, SIG_DFL);
        const int status = signalled_while_writing({"name.fil"}, dir.path, signal);
        ASSERT_NE(status, -1) << "no run was caught while its PDF was being written";
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal);
        EXPECT_EQ(sorted_entries(dir.path), std::vector<std::string>{"name.fil"});
    }
}

// A signal ignored when the run starts stays ignored: sent while the PDF
// is being written, the run goes on to its end.
TEST(QlprintFaults, AnIgnoredSignalStaysIgnored) {
    ScratchDir dir;
    write_file(dir.file("name.fil"), big_job(12000));
    const ChildSignal inherited(SIGUSR1, SIG_IGN);
    const int status = signalled_while_writing({"name.fil"}, dir.path, SIGUSR1);
    ASSERT_NE(status, -1) << "no run was caught while its PDF was being written";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(sorted_entries(dir.path), (std::vector<std::string>{"labels.pdf", "name.fil"}));
    EXPECT_TRUE(read_file(dir.file("labels.pdf")).ends_with("%%EOF\n"));
}

// Past the file size limit the write fails as any other: the PDF named,
// the last one kept, no temporary left.
TEST(QlprintFaults, TheFileSizeLimitIsAFailedWrite) {
    ScratchDir dir;
    write_file(dir.file("name.fil"), big_job(2000));
    write_file(dir.file("labels.pdf"), "%PDF-1.5 the last job\n");
    const RunResult run =
        run_program({"/bin/sh", "-c", "ulimit -f 10; exec \"$0\" name.fil", QLPRINT_BIN}, dir.path);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qlprint: labels.pdf: " + std::string(std::strerror(EFBIG)) + "\n");
    EXPECT_EQ(sorted_entries(dir.path), (std::vector<std::string>{"labels.pdf", "name.fil"}));
    EXPECT_EQ(read_file(dir.file("labels.pdf")), "%PDF-1.5 the last job\n");
}

// Under a memory limit the run says "out of memory", or the library that
// ran out ends it; either way no temporary is left and the last PDF stays.
// The sanitizers reserve more address space than any such limit allows,
// so this runs in the builds without them (the clang tree's run).
#if !defined(__SANITIZE_ADDRESS__)
TEST(QlprintFaults, AMemoryLimitLeavesNoTemporary) {
    ScratchDir dir;
    write_file(dir.file("name.fil"), big_job(2000));
    // Short of memory, the font library's start can wait for ever for a
    // font configuration its thread failed to load. The bound ends such a
    // run (a death by signal, the library's), where a whole run of this job
    // takes under a second, so that several cannot outlast the test.
    constexpr int hang_seconds = 20;
    for (const int megabytes : {60, 80, 100, 120, 160, 200, 300}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        write_file(dir.file("labels.pdf"), "%PDF-1.5 the last job\n");
        const RunResult run =
            run_program({"/bin/sh", "-c",
                         "ulimit -v " + std::to_string(megabytes * 1024) + "; exec \"$0\" name.fil",
                         QLPRINT_BIN},
                        dir.path, "", hang_seconds);
        if (run.status == 0) continue; // enough for this job
        // Too little even to load the libraries is the loader's to say.
        if (run.signal == 0 &&
            run.err.find("error while loading shared libraries") == std::string::npos) {
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find("out of memory"), std::string::npos) << run.err;
        }
        EXPECT_EQ(sorted_entries(dir.path), (std::vector<std::string>{"labels.pdf", "name.fil"}));
        EXPECT_EQ(read_file(dir.file("labels.pdf")), "%PDF-1.5 the last job\n");
    }
}
#endif

// The merge file on standard input is never the PDF, by its name or a link.
TEST(QlprintFaults, StandardInputIsNeverTheOutput) {
    for (const std::string pdf : {"c.csv", "link.csv"}) {
        SCOPED_TRACE(pdf);
        ScratchDir dir;
        const std::string csv = "Name,Street,City\nAnn,Main St 1,Town\n";
        write_file(dir.file("c.csv"), csv);
        symlink("c.csv", dir.file("link.csv").c_str());
        const RunResult run = run_program(
            {"/bin/sh", "-c", "exec \"$0\" --merge - < c.csv", QLPRINT_BIN}, dir.path, pdf);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "qlprint: QLPRINT_PDF: \"" + pdf +
                               "\" is standard input; it would be overwritten, nothing printed\n");
        EXPECT_EQ(read_file(dir.file("c.csv")), csv);
        EXPECT_EQ(sorted_entries(dir.path), (std::vector<std::string>{"c.csv", "link.csv"}));
    }
}

// The PDF keeps the mode of the one it replaces; a new one is private
// when the job file is.
TEST(QlprintFaults, ThePdfKeepsItsMode) {
    const struct {
        const char* what;
        mode_t job_mode;
        int old_pdf_mode; // -1: none
        mode_t pdf_mode;
    } cases[] = {
        {"a private PDF replaced", 0644, 0600, 0600},
        {"a shared PDF replaced from a private job", 0600, 0644, 0644},
        {"a new PDF from a private job", 0600, -1, 0600},
        {"a new PDF from a shared job", 0644, -1, 0644},
    };
    const mode_t mask = umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write_file(dir.file("name.fil"), label_job({{"Ann", "Street", "Town"}}));
        chmod(dir.file("name.fil").c_str(), c.job_mode);
        if (c.old_pdf_mode >= 0) {
            write_file(dir.file("labels.pdf"), "old");
            chmod(dir.file("labels.pdf").c_str(), static_cast<mode_t>(c.old_pdf_mode));
        }
        const RunResult run = run_qlprint_binary({"name.fil"}, dir.path);
        EXPECT_EQ(run.status, 0) << run.err;
        struct stat status {};
        ASSERT_EQ(stat(dir.file("labels.pdf").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, c.pdf_mode);
    }
    umask(mask);
}

// Words that are not a job file, and a standard output that cannot be
// written, fail with what is wrong.
TEST(QlprintFaults, ModesAndOptionsSayWhatIsWrong) {
    const struct {
        std::string command;
        std::string err;
    } cases[] = {
        {"exec \"$0\" --help >/dev/full",
         "qlprint: standard output: " + std::string(std::strerror(ENOSPC)) + "\n"},
        {"exec \"$0\" --version >/dev/full",
         "qlprint: standard output: " + std::string(std::strerror(ENOSPC)) + "\n"},
        {"exec \"$0\" --bogus",
         "qlprint: unknown option \"--bogus\" (a job file named so is given as ./--bogus)\n"},
        {"exec \"$0\" +st avery-5160 name.fil",
         "qlprint: +st: after the job file (FILE, or --merge FILE)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ScratchDir dir;
        const RunResult run = run_program({"/bin/sh", "-c", c.command, QLPRINT_BIN}, dir.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(sorted_entries(dir.path), std::vector<std::string>{});
    }
}

} // namespace
