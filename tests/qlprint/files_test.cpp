// What qlprint leaves on disk: an interrupted run leaves no temporary
// file and the last PDF as it was; an output never replaces the job file
// or the configuration file; a labels.pdf that is a link is replaced, the
// file it points to left alone; the template cache is private.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qlprint/stock/template_cache.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

const std::string old_pdf = "%PDF-1.5 the last job\n";

std::vector<std::string> sorted_entries(const std::string& dir) {
    std::vector<std::string> entries = directory_entries(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A job as large as the label program writes, killed while its PDF is
// being written, by each signal that ends a run from a terminal.
TEST(QlprintFiles, ASignalWhileWritingLeavesNoTemporaryFile) {
    std::vector<std::vector<std::string>> labels;
    for (int i = 1; i <= 65535; ++i)
        labels.push_back({'N' + std::to_string(i) + " Street", "Town", "Zip"});
    const std::string job = label_job(labels);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchDir dir;
        write_file(dir.file("name.fil"), job);
        write_file(dir.file("labels.pdf"), old_pdf);
        const int status = signalled_while_writing({"name.fil"}, dir.path, signal);
        ASSERT_NE(status, -1) << "no run was caught while its PDF was being written";
        // Died by the signal itself, as without a handler.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal);
        EXPECT_EQ(sorted_entries(dir.path), (std::vector<std::string>{"labels.pdf", "name.fil"}));
        EXPECT_EQ(read_file(dir.file("labels.pdf")), old_pdf);
    }
}

// The output is refused, before anything is written, when it is an input.
TEST(QlprintFiles, AnOutputIsNeverAnInput) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        EnvVars env;
        bool link; // other.fil: a link to name.fil
        std::string err;
    } cases[] = {
        {"the PDF at the job file",
         {"name.fil"},
         {{"QLPRINT_PDF", "name.fil"}},
         false,
         "qlprint: QLPRINT_PDF: \"name.fil\" is the job file; it would be overwritten, nothing "
         "printed\n"},
        {"the PDF at a link to the job file",
         {"name.fil"},
         {{"QLPRINT_PDF", "other.fil"}},
         true,
         "qlprint: QLPRINT_PDF: \"other.fil\" is the job file; it would be overwritten, nothing "
         "printed\n"},
        {"the PDF at the job file by another path",
         {"./name.fil"},
         {{"QLPRINT_PDF", "name.fil"}},
         false,
         "qlprint: QLPRINT_PDF: \"name.fil\" is the job file; it would be overwritten, nothing "
         "printed\n"},
        {"a job file named labels.pdf",
         {"labels.pdf"},
         {},
         false,
         "qlprint: the PDF: \"labels.pdf\" is the job file; it would be overwritten, nothing "
         "printed\n"},
        {"the PDF at the configuration file",
         {"name.fil"},
         {{"QLPRINT_PDF", ".config/qlprint/qlprint.conf"}},
         false,
         "qlprint: QLPRINT_PDF: \".config/qlprint/qlprint.conf\" is the configuration file; it "
         "would be overwritten, nothing printed\n"},
        {"the preview at the configuration file, by its full path",
         {"name.fil", "+pv", "PLACE/.config/qlprint/qlprint.conf.png"},
         {},
         false,
         ""},
        {"the preview at the job file",
         {"job.png", "+pv", "job.png"},
         {},
         false,
         "qlprint: the preview: \"job.png\" is the job file; it would be overwritten, nothing "
         "printed\n"},
        {"the preview at the PDF",
         {"name.fil", "+pv", "out.png"},
         {{"QLPRINT_PDF", "out.png"}},
         false,
         "qlprint: the preview: \"out.png\" is the PDF itself; nothing printed\n"},
        {"the calibration page at the configuration file",
         {"--calibrate"},
         {{"QLPRINT_PDF", ".config/qlprint/qlprint.conf"}},
         false,
         "qlprint: QLPRINT_PDF: \".config/qlprint/qlprint.conf\" is the configuration file; it "
         "would be overwritten\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string job = label_job({{"Ann", "Street", "Town"}});
        mkdir(dir.file(".config").c_str(), 0755);
        mkdir(dir.file(".config/qlprint").c_str(), 0755);
        const std::string conf = "# mine\n";
        write_file(dir.file(".config/qlprint/qlprint.conf"), conf);
        // The job file is the first argument, except for --calibrate.
        const std::string job_file = c.args[0] == "--calibrate" ? "name.fil" : c.args[0];
        write_file(dir.file(job_file), job);
        if (c.link) symlink("name.fil", dir.file("other.fil").c_str());
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            if (arg.rfind("PLACE", 0) == 0) arg.replace(0, 5, dir.path);
        const auto before = sorted_entries(dir.path);
        const RunResult run = run_qlprint_binary(args, dir.path, "", c.env);
        if (c.err.empty()) {
            // Not the same file: the preview is written beside it.
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(read_file(dir.file(".config/qlprint/qlprint.conf")), conf);
            continue;
        }
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(sorted_entries(dir.path), before);
        EXPECT_EQ(read_file(dir.file(".config/qlprint/qlprint.conf")), conf);
        EXPECT_EQ(read_file(dir.file(job_file)), job);
    }
}

// A labels.pdf that is a symbolic link is replaced by the new PDF; the
// file it pointed to stays as it was.
TEST(QlprintFiles, ALinkAtThePdfIsReplaced) {
    ScratchDir dir;
    write_file(dir.file("name.fil"), label_job({{"Ann"}}));
    write_file(dir.file("kept.pdf"), old_pdf);
    ASSERT_EQ(symlink("kept.pdf", dir.file("labels.pdf").c_str()), 0);
    const RunResult run = run_qlprint_binary({"name.fil"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(lstat(dir.file("labels.pdf").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(pdf_info(dir.file("labels.pdf")).pages, 1);
    EXPECT_EQ(read_file(dir.file("kept.pdf")), old_pdf);
}

// The template cache is written whole, private in private folders; one
// that cannot be written is no error.
TEST(QlprintFiles, TheCacheIsPrivateAndAFailureToWriteItIsNone) {
    ScratchDir dir;
    const std::string cache = dir.file("cache/qlprint/templates");
    const mode_t mask = umask(022);
    write_cache_file(cache, "first");
    write_cache_file(cache, "second");
    umask(mask);
    EXPECT_EQ(read_file(cache), "second");
    EXPECT_EQ(sorted_entries(dir.file("cache/qlprint")), std::vector<std::string>{"templates"});
    for (const auto& [path, mode] : {std::pair{cache, 0600}, std::pair{dir.file("cache"), 0700},
                                     std::pair{dir.file("cache/qlprint"), 0700}}) {
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
        EXPECT_EQ(status.st_mode & 0777, static_cast<mode_t>(mode)) << path;
    }
    // A file stands where its folder would be.
    write_file(dir.file("file"), "");
    EXPECT_NO_THROW(write_cache_file(dir.file("file/templates"), "text"));
    EXPECT_EQ(sorted_entries(dir.path), (std::vector<std::string>{"cache", "file"}));
}

} // namespace
