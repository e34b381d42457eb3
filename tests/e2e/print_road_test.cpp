// The whole road from typing an address to the printed labels: qlabels
// with the real qlprint first on PATH, its PDF read back with poppler's
// pdftotext, and the printer a recording lp, or a print server of the
// test's own with a label printer's driver.
#include "tests/e2e/e2e.h"
#include "tests/support/files.h"
#include "tests/support/print_server.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch working directory; PATH has the built programs first, then
// bin/ with an lp that records its arguments and keeps a copy of its file.
struct Road {
    fs::path dir;
    SessionOptions options;

    explicit Road(std::vector<std::pair<std::string, std::string>> env = {}) {
        char name[] = "/tmp/qlabels-road-XXXXXX";
        dir = mkdtemp(name);
        fs::create_directory(dir / "bin");
        write_executable(dir / "bin" / "lp", "#!/bin/sh\nprintf '%s\\n' \"$@\" > lp-args\n"
                                             "for last; do :; done\ncp \"$last\" printed.pdf\n");
        const char* path = std::getenv("PATH");
        options.cwd = dir.string();
        options.env = {{"PATH", std::string(QLABELS_BIN_DIR) + ":" + (dir / "bin").string() + ":" +
                                    (path ? path : "/usr/bin:/bin")},
                       // No real configuration or settings of the tests' own.
                       {"HOME", dir.string()},
                       {"XDG_CONFIG_HOME", (dir / ".config").string()},
                       {"QLPRINT_STOCK", ""},
                       {"QLPRINT_START", ""},
                       {"QLPRINT_OFFSET", ""},
                       {"QLPRINT_PREVIEW", ""},
                       {"COMSPEC", ""},
                       {"QLPRINT_PDF", ""},
                       {"QLPRINT_WAIT", ""},
                       {"LPDEST", ""},
                       {"PRINTER", ""}};
        options.env.insert(options.env.end(), env.begin(), env.end());
    }
    ~Road() { fs::remove_all(dir); }

    bool exists(const char* name) const { return fs::exists(dir / name); }
};

// The pages of a PDF as pdftotext reads them, each page's lines joined by
// '\n', blank lines dropped.
std::vector<std::string> pdf_pages(const fs::path& pdf) {
    const std::string command = "pdftotext -layout '" + pdf.string() + "' - 2>/dev/null";
    const std::string text = command_output(command);
    std::vector<std::string> pages;
    std::string page, line;
    for (char c : text) {
        if (c == '\n' || c == '\f') {
            const std::size_t first = line.find_first_not_of(' ');
            if (first != std::string::npos) page += line.substr(first) + "\n";
            line.clear();
            if (c == '\f') {
                pages.push_back(page);
                page.clear();
            }
        } else {
            line += c;
        }
    }
    return pages;
}

bool order_labels(Qlabels& q, const std::string& count, const std::string& font) {
    return type_address(q, "Jane Doe\r1 Main St\rSpringfield, IL\r") &&
           confirm_and_print(q, count, font);
}

const std::string address = "Jane Doe\n1 Main St\nSpringfield, IL\n";

TEST(PrintRoad, TheTypedAddressOnTwoPagesOfThePdf) {
    Road road;
    Qlabels q("xterm-256color", road.options);
    ASSERT_TRUE(order_labels(q, "2", "DejaVu Serif"));
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_TRUE(wait_for_text(q.s, 3, 5, "Thank you for using")) << screen_text(q.s);
    EXPECT_EQ(pdf_pages(road.dir / "labels.pdf"), std::vector<std::string>(2, address));
    EXPECT_FALSE(road.exists("name.fil"));
    EXPECT_FALSE(road.exists("lp-args"));
}

// Typed on a UTF-8 terminal, the letters code page 437 has go into the job
// file as its bytes and come out of qlprint as the same letters; Ł and ź,
// which it lacks, ring the bell and are dropped.
TEST(PrintRoad, AccentedLettersReachTheJobFileAndThePdf) {
    Road road;
    write_executable(road.dir / "bin" / "keep-job",
                     "#!/bin/sh\ncp name.fil seen.fil\nexec /bin/sh \"$@\"\n");
    road.options.env.push_back({"COMSPEC", (road.dir / "bin" / "keep-job").string()});
    Qlabels q("xterm-256color", road.options);
    ASSERT_TRUE(type_address(q, "Müller\rŁódź 5\rStraße 7, Malmö\r"));
    EXPECT_EQ(row_text(q.s, 10), "               Name:              Müller");
    EXPECT_EQ(row_text(q.s, 11), "               Address:           ód 5");
    EXPECT_EQ(bell_count(q.s), 2);
    ASSERT_TRUE(confirm_and_print(q, "1", "DejaVu Sans"));
    EXPECT_EQ(q.exit_code(), 0);

    auto line = [](std::string bytes, std::size_t width) {
        bytes.resize(width, ' ');
        return bytes + "\r\n";
    };
    // In code page 437: ü 0x81, ó 0xA2, ß 0xE1, ö 0x94 (\x64 is d, \x65 e).
    const std::string job = line("M\x81ller", 25) + line("\xa2\x64 5", 25) +
                            line("Stra\xe1\x65 7, Malm\x94", 30) + "\\v+.09i\r\n";
    EXPECT_EQ(file_contents(road.dir / "seen.fil"), job);
    EXPECT_EQ(pdf_pages(road.dir / "labels.pdf"),
              std::vector<std::string>{"Müller\nód 5\nStraße 7, Malmö\n"});
    EXPECT_FALSE(road.exists("name.fil"));
}

TEST(PrintRoad, AFontNotThereIsNamedAndWaitsForEnter) {
    Road road;
    Qlabels q("xterm-256color", road.options);
    ASSERT_TRUE(order_labels(q, "2", "NoSuchFont"));
    ASSERT_TRUE(wait_until(q.s, [](Session* s) {
        return screen_text(s).find("qlprint: press Enter to go on") != std::string::npos;
    })) << screen_text(q.s);
    EXPECT_NE(screen_text(q.s).find("font \"NoSuchFont\" not found; printed in \"DejaVu Sans\""),
              std::string::npos)
        << screen_text(q.s);
    EXPECT_FALSE(has_exited(q.s));
    send_text(q.s, "\r");
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_TRUE(wait_for_text(q.s, 3, 5, "Thank you for using")) << screen_text(q.s);
    EXPECT_EQ(pdf_pages(road.dir / "labels.pdf"), std::vector<std::string>(2, address));
    EXPECT_FALSE(road.exists("name.fil"));
}

// The queue PRINTER names, a raw one on a print server of the test's own
// (skipped, saying why, where none can run), gets the job from the
// recording lp at the PDF's own page size.
TEST(PrintRoad, TheNamedPrinterGetsTheLabels) {
    std::string lpadmin;
    if (const std::string why = cannot_serve(lpadmin); !why.empty()) GTEST_SKIP() << why;
    Road road(std::vector<std::pair<std::string, std::string>>{{"PRINTER", "labels"}});
    PrintServer server; // stopped before road's directory is removed
    if (const std::string why = start_server(road.dir.string(), server); !why.empty())
        GTEST_SKIP() << why;
    const std::string add = "CUPS_SERVER=" + server.server() + " '" + lpadmin +
                            "' -p labels -v capture:" + server.dir + "/out/labels.out -E";
    ASSERT_EQ(std::system(add.c_str()), 0);
    road.options.env.emplace_back("CUPS_SERVER", server.server());
    Qlabels q("xterm-256color", road.options);
    ASSERT_TRUE(order_labels(q, "2", "DejaVu Sans"));
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_EQ(file_contents(road.dir / "lp-args"),
              "-d\nlabels\n-o\nprint-scaling=none\n-o\nmedia=Custom.4x1in\nlabels.pdf\n");
    EXPECT_EQ(pdf_pages(road.dir / "printed.pdf"), std::vector<std::string>(2, address));
}

// A label printer on a print server of the test's own (skipped, saying
// why, where none can run): LPDEST names its queue, made from the driver's
// own PPD with a roll loaded, and the real lp sends the job. qlprint says
// which roll it printed on and waits for Enter; the server takes the job
// on the driver's name for the roll, and the driver's raster runs the
// address along the label.
TEST(PrintRoadCups, ALabelPrinterPrintsTheTypedAddressOnItsLoadedRoll) {
    std::string lpadmin;
    if (const std::string why = cannot_serve(lpadmin); !why.empty()) GTEST_SKIP() << why;
    Road road;
    PrintServer server; // stopped before road's directory is removed
    if (const std::string why = start_server(road.dir.string(), server); !why.empty())
        GTEST_SKIP() << why;
    const struct {
        const char* queue;
        const char* driver;
        const char* ppd;
        const char* media;
        const char* stock;
        Raster (*raster)(const std::string&);
    } printers[] = {
        {"lw450", "/usr/lib/cups/driver/dymo", "dymo:0/cups/model/lw450.ppd", "w79h252",
         "Dymo 30252", labelwriter_raster},
        {"ql570", "/usr/lib/cups/driver/ptouch",
         "ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd", "29x90mm", "Brother DK-11201",
         ql_raster},
    };
    const char* path = std::getenv("PATH");
    for (const auto& printer : printers) {
        SCOPED_TRACE(printer.queue);
        ASSERT_EQ(add_driver_queue(lpadmin, server, road.dir.string(), printer.queue,
                                   printer.driver, printer.ppd, printer.media),
                  "");
        SessionOptions options = road.options;
        options.env.insert(options.env.end(), {{"PATH", std::string(QLABELS_BIN_DIR) + ":" +
                                                            (path ? path : "/usr/bin:/bin")},
                                               {"CUPS_SERVER", server.server()},
                                               {"LPDEST", printer.queue}});
        Qlabels q("xterm-256color", options);
        ASSERT_TRUE(type_address(q, "Jane Doe\r1 Main Street\rSpringfield IL 62701\r"));
        ASSERT_TRUE(confirm_and_print(q, "1", "DejaVu Sans"));
        ASSERT_TRUE(wait_until(
            q.s,
            [](Session* s) {
                return screen_text(s).find("qlprint: press Enter to go on") != std::string::npos;
            },
            20000))
            << screen_text(q.s);
        EXPECT_NE(screen_text(q.s).find(std::string("printed on ") + printer.stock +
                                        ", the roll \"" + printer.queue + "\" has loaded"),
                  std::string::npos)
            << screen_text(q.s);
        send_text(q.s, "\r");
        EXPECT_EQ(q.exit_code(), 0) << screen_text(q.s);
        EXPECT_TRUE(wait_for_text(q.s, 3, 5, "Thank you for using")) << screen_text(q.s);
        EXPECT_FALSE(road.exists("name.fil"));
        EXPECT_EQ(pdf_pages(road.dir / "labels.pdf"),
                  std::vector<std::string>{"Jane Doe\n1 Main Street\nSpringfield IL 62701\n"});

        EXPECT_TRUE(eventually(
            [&] {
                return server.page_log().find(std::string(printer.queue) + " ") !=
                       std::string::npos;
            },
            25))
            << server.error_log();
        EXPECT_NE(server.page_log().find(std::string("labels.pdf ") + printer.media),
                  std::string::npos)
            << server.page_log();
        const std::string out = server.dir + "/out/" + printer.queue + ".out";
        EXPECT_TRUE(eventually([&] { return file_contents(out).size() > 1000; }, 10))
            << server.error_log();
        // The label is fed lengthwise: the three lines run along the feed,
        // across some hundreds of lines, a narrow band across.
        const Ink ink = ink_of(printer.raster(file_contents(out)));
        EXPECT_GT(ink.along, 600u) << ink.along << " x " << ink.across;
        EXPECT_GT(ink.along, 2 * ink.across) << ink.along << " x " << ink.across;
    }
}

} // namespace
