// A spread of the label printers' models through a real print server and
// their drivers, each with a size loaded: die-cut, continuous across and
// along the roll, a tape (as a label of its own, and its continuous size
// of 141 cm, which the driver ends after the ink), too small, wider than
// the head, a stock chosen that the queue has another size for or none.
// One server, its queues made once; each job's raster read back: the ink
// within the printable width, along the label (or across a wide roll),
// and never a "truncated" from a driver. Skipped, saying why, where no
// server can run.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/qlprint/print/print_fixture.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

struct Printer {
    const char* queue;
    const char* ppd; // dymo:... or ptouch:...
    const char* loaded;
    const char* stock; // QLPRINT_STOCK, or ""
    int status;        // qlprint's
    const char* said;  // on stderr
    const char* media; // the job's, from the page log; "" when nothing is sent
    double printable;  // the widest printable width, points
    int dpi;           // the driver's dots an inch across
    bool along;        // the lines run along the feed
};

const char* const lw = "dymo:0/cups/model/";
const char* const ql = "ptouch:0/ppd/ptouch-driver/";

std::string ppd_of(const char* ppd) {
    const std::string name = ppd;
    return (name.rfind("Brother", 0) == 0 ? ql : lw) + name;
}

const Printer printers[] = {
    {"lw4xl", "lw4xl.ppd", "w296h452", "", 0, "printed on w296h452, the roll \"lw4xl\" has loaded",
     "w296h452", 296, 300, true},
    {"se450", "se450.ppd", "w167h539", "", 0,
     "printed on w167h539, the roll \"se450\" has loaded (w167h539 (58.8 x 190 mm, 99019 Large "
     "Lever Arch))",
     "w167h539", 158.89, 300, true},
    {"se450wide", "se450.ppd", "w167h540", "", 1,
     "\"se450wide\" has loaded w167h540 (58.8 x 190.5 mm, 30384 PC Postage 2-Part), which asks "
     "for 2.22 in across, more than the 2.21 in its printer prints",
     "", 0, 0, false},
    {"lw450small", "lw450.ppd", "w71h144", "", 2,
     "w71h144 leaves no room for lines inside the margins of w71h144 (24.8 x 50.8 mm, 30373 Price "
     "Tag Label), where \"lw450small\" prints nothing; the least size \"lw450small\" has that "
     "they fit: w36h136 (12.7 x 47.7 mm, 30346 1/2 in x 1-7/8 in)",
     "", 0, 0, false},
    {"lw450", "lw450.ppd", "w79h252.1", "", 0, "printed on Dymo 30320, the roll \"lw450\"",
     "w79h252.1", 161.28, 300, true},
    {"lm450", "lm450.ppd", "w68h252.2", "", 0, "printed on w68h252.2", "w68h252.2", 51.2, 180,
     true},
    {"lm450tape", "lm450.ppd", "w68h4000", "", 0, "printed on w68h4000", "w68h4000", 51.2, 180,
     true},
    {"ql570die", "Brother-QL-570-ptouch-ql.ppd", "62x100mm", "", 0, "printed on 62x100mm",
     "62x100mm", 167.36, 300, true},
    {"ql570chosen", "Brother-QL-570-ptouch-ql.ppd", "62x100mm", "Brother DK-11201", 0,
     "printed on 29x90mm of \"ql570chosen\", the size for Brother DK-11201, not the one it has "
     "loaded, 62x100mm",
     "29x90mm", 167.36, 300, true},
    {"ql570lacks", "Brother-QL-570-ptouch-ql.ppd", "62x100mm", "Dymo 30256", 1,
     "has no media of Dymo 30256's page", "", 0, 0, false},
    {"ql570narrow", "Brother-QL-570-ptouch-ql.ppd", "29mm", "", 0, "printed on 29mm",
     "Custom.28.93x101.6mm", 167.36, 300, true},
    {"ql800wide", "Brother-QL-800-ptouch-ql.ppd", "50mm", "", 0, "printed on 50mm", "Custom.50.09x",
     167.36, 300, false},
    {"pt2430", "Brother-PT-2430PC-ptouch-pt.ppd", "tz-24", "", 0, "printed on tz-24",
     "Custom.23.99x101.6mm", 68, 180, true},
    {"pt9700narrow", "Brother-PT-9700PC-ptouch-pt.ppd", "tz-4", "", 2,
     "even at 1.0 point; nothing printed; the least size \"pt9700narrow\" has that they fit: tz-6 "
     "(6 x 100.2 mm, 6mm (TZ Tape))",
     "", 0, 0, false},
};

TEST_F(QlprintServer, EveryFamilyPrintsOnWhatItHasLoaded) {
    for (const Printer& printer : printers) {
        const std::string ppd = ppd_of(printer.ppd);
        const std::string driver = ppd.substr(0, ppd.find(':'));
        ASSERT_EQ(add_driver_queue(lpadmin, server, dir.path, printer.queue,
                                   "/usr/lib/cups/driver/" + driver, ppd, printer.loaded),
                  "");
    }
    write_file(dir.file("name.fil"),
               label_job({{"Jane Doe", "123 Main Street", "Springfield, IL 62704"}}));
    for (const Printer& printer : printers) {
        SCOPED_TRACE(printer.queue);
        EnvVars print_env = env;
        print_env.emplace_back("LPDEST", printer.queue);
        if (*printer.stock) print_env.emplace_back("QLPRINT_STOCK", printer.stock);
        const RunResult run = run_qlprint_binary(
            {"name.fil", "+fo", "+pl", "1i", "+lm", ".5i", "-tm", "-bm"}, dir.path, "", print_env);
        EXPECT_EQ(run.status, printer.status) << run.err;
        EXPECT_NE(run.err.find(printer.said), std::string::npos) << run.err;
        if (!*printer.media) {
            EXPECT_EQ(run.err.find("printed on"), std::string::npos) << run.err;
        }
    }
    for (const Printer& printer : printers) {
        SCOPED_TRACE(printer.queue);
        const std::string line = std::string(printer.queue) + " ";
        if (!*printer.media) {
            EXPECT_EQ(server.page_log().find(line), std::string::npos);
            continue;
        }
        ASSERT_TRUE(
            eventually([&] { return server.page_log().find(line) != std::string::npos; }, 40))
            << server.error_log();
        const std::string log = server.page_log();
        const std::string entry = log.substr(log.find(line), log.find('\n', log.find(line)));
        EXPECT_NE(entry.find(std::string("labels.pdf ") + printer.media), std::string::npos)
            << entry;
        const std::string out = server.dir + "/out/" + printer.queue + ".out";
        ASSERT_TRUE(eventually([&] { return read_file(out).size() > 1000; }, 20));
        const bool ptouch = std::string(printer.ppd).rfind("Brother", 0) == 0;
        const Ink ink =
            ink_of(ptouch ? ql_raster(read_file(out)) : labelwriter_raster(read_file(out)));
        EXPECT_GT(std::max(ink.along, ink.across), 100u);
        // Within what the printer prints across, as long as the label's
        // lines or as wide as the roll's.
        EXPECT_LE(static_cast<double>(ink.across), printer.printable / 72 * printer.dpi);
        if (printer.along)
            EXPECT_GT(ink.along, ink.across) << ink.along << " x " << ink.across;
        else
            EXPECT_GT(ink.across, ink.along) << ink.along << " x " << ink.across;
    }
    EXPECT_EQ(server.error_log().find("truncated"), std::string::npos);
}

} // namespace
