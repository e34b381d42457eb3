// A real print server takes the job: cupsd on loopback in a configuration
// of the test's own, with queues whose device is a backend that writes
// what it receives to a file: a raw queue, and the label printers' queues
// made from their drivers' own PPDs, whose filters turn the PDF into the
// printer's raster, read back here to see the text run along the label.
// Skipped, saying why, where the server is not installed or cannot start.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qlprint/print/printer.h"
#include "tests/qlprint/print/print_fixture.h"
#include "tests/qlprint/qlprint_helpers.h"
#include "tests/support/files.h"
#include "tests/support/print_server.h"

namespace {

using QlprintCups = QlprintServer;

TEST_F(QlprintCups, ARealPrintServerReceivesTheJob) {

    const std::string out = server.dir + "/out/labels.out";
    const RunResult added =
        run_program({"/bin/sh", "-c", "exec " + lpadmin + " -p labels -v capture:" + out + " -E"},
                    dir.path, "", 20, env);
    ASSERT_EQ(added.status, 0) << added.err;

    write_file(dir.file("name.fil"), label_job({{"Jane Doe", "1 Main St", "Springfield"},
                                                {"John Roe", "2 High St", "Shelbyville"}}));
    EnvVars print_env = env;
    print_env.emplace_back("LPDEST", "labels");
    const RunResult run = run_qlprint_binary(
        {"name.fil", "+fo", "+pl", "1i", "+lm", ".5i", "-tm", "-bm"}, dir.path, "", print_env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const std::string pdf = read_file(dir.file("labels.pdf"));
    ASSERT_FALSE(pdf.empty());
    EXPECT_TRUE(eventually([&] { return read_file(out) == pdf; }, 30))
        << "the device got " << read_file(out).size() << " bytes of " << pdf.size() << "\n"
        << server.error_log();
    // The job went with its page size and unscaled.
    const std::string log = server.error_log();
    EXPECT_NE(log.find("media=Custom.4x1in"), std::string::npos);
    EXPECT_NE(log.find("print-scaling=none"), std::string::npos);
}

// qlabels' own print command, unchanged, to the queue LPDEST names.
TEST_F(QlprintCups, LabelPrintersPrintTheRollTheyHaveLoadedThroughTheirDrivers) {
    ASSERT_EQ(add_driver_queue(lpadmin, server, dir.path, "lw450", "/usr/lib/cups/driver/dymo",
                               "dymo:0/cups/model/lw450.ppd", "w79h252"),
              "");
    ASSERT_EQ(add_driver_queue(lpadmin, server, dir.path, "ql570", "/usr/lib/cups/driver/ptouch",
                               "ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd",
                               "29x90mm"),
              "");
    write_file(dir.file("name.fil"),
               label_job({{"Jane Doe", "1 Main Street", "Springfield IL 62701"}}));

    const struct {
        const char* queue;
        const char* media;
        const char* stock;
        Raster (*raster)(const std::string&);
    } printers[] = {
        {"lw450", "w79h252", "Dymo 30252", labelwriter_raster},
        {"ql570", "29x90mm", "Brother DK-11201", ql_raster},
    };
    int jobs = 0;
    for (const auto& printer : printers) {
        SCOPED_TRACE(printer.queue);
        EnvVars print_env = env;
        print_env.emplace_back("LPDEST", printer.queue);
        const RunResult run = run_qlprint_binary(
            {"name.fil", "+fo", "+pl", "1i", "+lm", ".5i", "-tm", "-bm"}, dir.path, "", print_env);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(std::string("printed on ") + printer.stock), std::string::npos)
            << run.err;
        ++jobs;
        // The server took it with the driver's own name for the size and
        // ran the driver's filter, whose raster reached the device.
        const std::string page_line = std::string(printer.queue) + " ";
        EXPECT_TRUE(
            eventually([&] { return server.page_log().find(page_line) != std::string::npos; }, 25))
            << server.error_log();
        EXPECT_NE(server.page_log().find(std::string("labels.pdf ") + printer.media),
                  std::string::npos)
            << server.page_log();
        const std::string out = server.dir + "/out/" + printer.queue + ".out";
        EXPECT_TRUE(eventually([&] { return read_file(out).size() > 1000; }, 10));
        // The label is fed lengthwise: the three lines of text run along
        // the feed, across some hundreds of lines, a narrow band across.
        const Ink ink = ink_of(printer.raster(read_file(out)));
        EXPECT_GT(ink.along, 600u) << ink.along << " x " << ink.across;
        EXPECT_GT(ink.along, 2 * ink.across) << ink.along << " x " << ink.across;
    }
    EXPECT_EQ(server.error_log().find("truncated"), std::string::npos);

    // A stock the queue has no size for is refused, the PDF kept, naming
    // what the queue has and the stocks that fit it.
    EnvVars print_env = env;
    print_env.emplace_back("LPDEST", "lw450");
    print_env.emplace_back("QLPRINT_STOCK", "5160");
    unlink(dir.file("labels.pdf").c_str());
    const RunResult refused = run_qlprint_binary({"name.fil"}, dir.path, "", print_env);
    EXPECT_EQ(refused.status, 1);
    for (const char* part : {"\"lw450\" (DYMO LabelWriter 450) has no media of 5160's page",
                             "w79h252 (27.9 x 88.9 mm, 30252 Address)", "Dymo 30321",
                             "nothing printed, the labels are in labels.pdf"})
        EXPECT_NE(refused.err.find(part), std::string::npos) << part << "\n" << refused.err;
    EXPECT_FALSE(read_file(dir.file("labels.pdf")).empty());

    // --printers lists both queues, their sizes and what fits them.
    const RunResult listed = run_program(
        {"/bin/sh", "-c", std::string("exec '") + QLPRINT_BIN + "' --printers > printers.txt"},
        dir.path, "", 20, env);
    EXPECT_EQ(listed.status, 0) << listed.err;
    const std::string printers_text = read_file(dir.file("printers.txt"));
    for (const char* part :
         {"lw450: DYMO LabelWriter 450", "* w79h252 (27.9 x 88.9 mm, 30252 Address): Dymo 30252",
          "* 29x90mm (28.9 x 90 mm", "Brother DK-11201"})
        EXPECT_NE(printers_text.find(part), std::string::npos) << part << "\n" << printers_text;
}

// The QL's continuous roll cut to each label's length: a job a run of
// labels of one length, each on a size of the queue's own that long, and
// the driver's raster of every label as long as its page of the PDF.
TEST_F(QlprintCups, AContinuousRollIsCutToEachLabelsLength) {
    ASSERT_EQ(add_driver_queue(lpadmin, server, dir.path, "ql570", "/usr/lib/cups/driver/ptouch",
                               "ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd", "62mm"),
              "");
    // Two labels of three lines, one of one, one of three: three jobs.
    write_file(dir.file("name.fil"),
               label_job({{"Jane Doe", "1 Main Street", "Springfield IL 62701"},
                          {"John Roe", "2 High Street", "Shelbyville IL 62565"},
                          {"Occupant"},
                          {"Ann Poe", "3 Low Street", "Capital City IL 62702"}}));
    EnvVars print_env = env;
    print_env.emplace_back("LPDEST", "ql570");
    const RunResult run = run_qlprint_binary(
        {"name.fil", "+fo", "+pl", "1i", "+lm", ".5i", "-tm", "-bm"}, dir.path, "", print_env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("printed on Brother DK-22205"), std::string::npos) << run.err;
    // Its text clears the driver's unprintable ends.
    EXPECT_EQ(run.err.find("prints nothing"), std::string::npos) << run.err;

    const PdfText pdf = pdf_text(dir.file("labels.pdf"));
    ASSERT_EQ(pdf.pages.size(), 4u);
    EXPECT_EQ(pdf.pages[0].height, pdf.pages[1].height);
    EXPECT_LT(pdf.pages[2].height, pdf.pages[0].height - 20);
    EXPECT_EQ(pdf.pages[3].height, pdf.pages[0].height);
    const std::string out = server.dir + "/out/ql570.out";
    ASSERT_TRUE(eventually([&] { return file_exists(out + ".job3"); }, 30)) << server.error_log();
    const std::string log = server.error_log();
    // The jobs' sizes and pages, in order (the server rounds a size of
    // the queue's own to whole points for the driver).
    const std::string first = custom_media_name(pdf.pages[0].width, pdf.pages[0].height);
    const std::string short_one = custom_media_name(pdf.pages[2].width, pdf.pages[2].height);
    const struct {
        std::string media, pages;
    } jobs[] = {{first, "1-2"}, {short_one, "3"}, {first, "4"}};
    for (int job = 1; job <= 3; ++job) {
        SCOPED_TRACE(job);
        const std::string tag = "[Job " + std::to_string(job) + "] argv[5]=";
        const std::size_t at = log.find(tag);
        ASSERT_NE(at, std::string::npos) << log;
        const std::string options = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(options.find("media=" + jobs[job - 1].media + " "), std::string::npos) << options;
        EXPECT_NE(options.find("page-ranges=" + jobs[job - 1].pages + " "), std::string::npos)
            << options;
    }
    // Each label fed as long as its page, at 300 lines an inch: the
    // driver sends the lines between the 8.4 pt it leaves at either end;
    // within the point and a half the server's rounding to whole points
    // makes.
    const int pages_of[] = {0, 2, 3};
    std::vector<std::size_t> lines;
    for (int job = 1; job <= 3; ++job) {
        SCOPED_TRACE(job);
        const std::vector<Raster> pages = ql_pages(read_file(out + ".job" + std::to_string(job)));
        ASSERT_EQ(pages.size(), job == 1 ? 2u : 1u);
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const double height = pdf.pages[pages_of[job - 1] + k].height;
            EXPECT_NEAR(static_cast<double>(pages[k].size()), (height - 2 * 8.4) / 72 * 300,
                        1.5 / 72 * 300)
                << pages[k].size() << " lines for a page of " << height << " points";
            lines.push_back(pages[k].size());
            EXPECT_GT(ink_of(pages[k]).along, 0u);
        }
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_LT(lines[2] + 80, lines[0]);

    // The second job refused: what was sent and what not is said, the PDF
    // kept, and no job follows.
    const std::string real_lp = find_program("lp");
    mkdir(dir.file("bin").c_str(), 0755);
    write_script(dir.file("bin/lp"),
                 "#!/bin/sh\n"
                 "case \" $* \" in *' -P 3-3 '*) echo 'lp: the printer is out of "
                 "tape' >&2; exit 1;; esac\n"
                 "exec '" +
                     real_lp + "' \"$@\"\n");
    const char* path = std::getenv("PATH");
    print_env.emplace_back("PATH", dir.file("bin") + ":" + (path ? path : "/usr/bin:/bin"));
    const RunResult failed = run_qlprint_binary({"name.fil"}, dir.path, "", print_env);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(
        failed.err.find("lp: the printer is out of tape (exit status 1); job 2 of 3 (label 3, " +
                        short_one +
                        "): labels 1 to 2 were sent, labels 3 to 4 were not; the "
                        "labels are in labels.pdf"),
        std::string::npos)
        << failed.err;
    // The server logs a job as it takes it: the first run's job is 4.
    EXPECT_NE(server.error_log().find("[Job 4] Queued"), std::string::npos);
    EXPECT_EQ(server.error_log().find("[Job 5]"), std::string::npos);
}

// A program of the test's own run in the background, its output to log;
// stopped at the end of the test.
struct Daemon {
    pid_t pid = -1;
    ~Daemon() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    void start(const std::vector<std::string>& argv, const EnvVars& env, const std::string& log) {
        pid = fork();
        if (pid != 0) return;
        const int null = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        exec_argv(argv);
    }
    bool running() {
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) pid = -1;
        return pid > 0;
    }
};

// A driverless label printer's media, as an IPP Everywhere printer lists
// them: PWG names, sizes in hundredths of a millimetre with their
// margins, the address roll loaded.
std::string label_printer_attributes() {
    const struct {
        const char* name;
        int width, length;
    } sizes[] = {{"oe_address-label_1.125x3.5in", 2858, 8890},
                 {"oe_shipping-label_2.3125x4in", 5874, 10160},
                 {"na_index-4x6_4x6in", 10160, 15240}};
    auto col = [](int width, int length) {
        return "{MEMBER collection media-size {MEMBER integer x-dimension " +
               std::to_string(width) + " MEMBER integer y-dimension " + std::to_string(length) +
               "} MEMBER integer media-left-margin 150 MEMBER integer media-right-margin 150"
               " MEMBER integer media-top-margin 150 MEMBER integer media-bottom-margin 150}";
    };
    std::string names, cols;
    for (const auto& size : sizes) {
        names += std::string(names.empty() ? "" : ",") + "\"" + size.name + "\"";
        if (!cols.empty()) cols += ',';
        cols += col(size.width, size.length);
    }
    const std::string loaded = col(sizes[0].width, sizes[0].length);
    // What a print server needs to make the queue from the printer's
    // answer: the formats it takes, and the sizes a job may ask for.
    std::string size_list;
    for (const auto& size : sizes)
        size_list += std::string(size_list.empty() ? "" : ",") + "{MEMBER integer x-dimension " +
                     std::to_string(size.width) + " MEMBER integer y-dimension " +
                     std::to_string(size.length) + "}";
    return "ATTR mimeMediaType document-format-supported application/pdf,image/pwg-raster\n"
           "ATTR mimeMediaType document-format-default application/pdf\n"
           "ATTR resolution pwg-raster-document-resolution-supported 300dpi\n"
           "ATTR keyword pwg-raster-document-type-supported black_1,sgray_8\n"
           "ATTR keyword media-supported " +
           names + "\nATTR keyword media-default \"" + sizes[0].name +
           "\"\nATTR keyword media-ready \"" + sizes[0].name +
           "\"\nATTR collection media-col-database " + cols +
           "\nATTR collection media-col-default " + loaded + "\nATTR collection media-col-ready " +
           loaded + "\nATTR collection media-size-supported " + size_list + "\n";
}

// A driverless printer: ippeveprinter on loopback, the test's print
// server's queue made for it from what it says of itself (lpadmin -m
// everywhere asks it over IPP, no discovery), each job's file kept in its
// spool directory.
TEST_F(QlprintCups, ADriverlessPrinterPrintsOnTheMediaItLists) {
    const std::string ippeveprinter = find_program("ippeveprinter");
    const std::string dbus = find_program("dbus-daemon");
    if (ippeveprinter.empty() || dbus.empty())
        GTEST_SKIP() << "no driverless printer here: not installed:"
                     << (ippeveprinter.empty() ? " ippeveprinter (Debian cups-ipp-utils)" : "")
                     << (dbus.empty() ? " dbus-daemon (Debian dbus-daemon)" : "");

    // ippeveprinter will not start without a message bus for its service
    // announcements (turned off here): a bus of the test's own stands in
    // for the system's.
    const std::string bus = "unix:path=" + dir.file("bus");
    Daemon bus_daemon;
    bus_daemon.start({dbus, "--session", "--nofork", "--address=" + bus}, {}, dir.file("bus.log"));
    ASSERT_TRUE(eventually([&] { return file_exists(dir.file("bus")); }, 10))
        << read_file(dir.file("bus.log"));
    write_file(dir.file("printer.conf"), label_printer_attributes());
    const std::string spool = dir.file("received");
    mkdir(spool.c_str(), 0755);
    const int port = free_port();
    Daemon printer;
    printer.start({ippeveprinter, "-r", "off", "-n", "localhost", "-p", std::to_string(port), "-d",
                   spool, "-k", "-a", dir.file("printer.conf"), "Label Printer"},
                  {{"DBUS_SYSTEM_BUS_ADDRESS", bus}}, dir.file("printer.log"));
    if (!eventually([&] { return !printer.running() || accepts(port); }, 20) || !printer.running())
        GTEST_SKIP() << "ippeveprinter cannot run on this machine: "
                     << read_file(dir.file("printer.log"));

    const RunResult added = run_program({lpadmin, "-p", "driverless", "-v",
                                         "ipp://127.0.0.1:" + std::to_string(port) + "/ipp/print",
                                         "-m", "everywhere", "-E"},
                                        dir.path, "", 30, env);
    ASSERT_EQ(added.status, 0) << added.err << "\n" << server.error_log();
    // The server makes the queue's PPD from the printer's answer after
    // lpadmin has returned.
    ASSERT_TRUE(eventually([&] { return file_exists(server.dir + "/ppd/driverless.ppd"); }, 20))
        << server.error_log();

    write_file(dir.file("name.fil"),
               label_job({{"Jane Doe", "1 Main Street", "Springfield IL 62701"}}));
    EnvVars print_env = env;
    print_env.emplace_back("LPDEST", "driverless");
    const RunResult run = run_qlprint_binary(
        {"name.fil", "+fo", "+pl", "1i", "+lm", ".5i", "-tm", "-bm"}, dir.path, "", print_env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("printed on Dymo 30252, the roll \"driverless\" has loaded"),
              std::string::npos)
        << run.err;
    // The job went by the queue's PWG name for the size (the server names
    // a size the PWG's table lacks by its figures), not the name of the
    // PPD the server made, and its file reached the printer.
    EXPECT_NE(server.error_log().find("media=custom_28.58x88.9mm_28.58x88.9mm "), std::string::npos)
        << server.error_log();
    EXPECT_TRUE(eventually(
        [&] {
            for (const std::string& name : directory_entries(spool))
                if (read_file(spool + "/" + name).size() > 1000) return true;
            return false;
        },
        30))
        << read_file(dir.file("printer.log")) << server.error_log();

    // A stock it has no size for is refused, naming the sizes it has.
    print_env.emplace_back("QLPRINT_STOCK", "Brother DK-11208");
    const RunResult refused = run_qlprint_binary({"name.fil"}, dir.path, "", print_env);
    EXPECT_EQ(refused.status, 1);
    for (const char* part :
         {"\"driverless\" (", "has no media of Brother DK-11208's page",
          "custom_28.58x88.9mm_28.58x88.9mm (28.6 x 88.9 mm)", "na_index-4x6_4x6in", "Dymo 30252",
          "nothing printed, the labels are in labels.pdf"})
        EXPECT_NE(refused.err.find(part), std::string::npos) << part << "\n" << refused.err;
}

} // namespace