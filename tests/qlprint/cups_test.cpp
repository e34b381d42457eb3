// A real print server takes the job: cupsd on loopback in a configuration
// of the test's own, with queues whose device is a backend that writes
// what it receives to a file: a raw queue, and the label printers' queues
// made from their drivers' own PPDs, whose filters turn the PDF into the
// printer's raster, read back here to see the text run along the label.
// Skipped, saying why, where the server is not installed or cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qlprint/printer.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

constexpr const char* cupsd_path = "/usr/sbin/cupsd";

// The program's path on PATH or in the system's sbin directories, which a
// user's PATH often lacks (lpadmin lives there); "" when it is nowhere.
std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs =
        std::string(path ? path : "/usr/bin:/bin") + ":/usr/local/sbin:/usr/sbin:/sbin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Whether this process's user namespace maps a single user id.
bool maps_one_user() {
    const std::string map = read_file("/proc/self/uid_map");
    unsigned long inside = 0, outside = 0, count = 0;
    return std::sscanf(map.c_str(), "%lu %lu %lu", &inside, &outside, &count) == 3 && count == 1 &&
           map.find('\n') == map.size() - 1;
}

// A loopback port nothing listens on now.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return up;
}

// Polls cond every 50 ms for up to seconds: a bound on a hang, not a
// measure of speed.
template <typename Cond> bool eventually(Cond cond, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (cond()) return true;
        usleep(50000);
    }
    return cond();
}

// cupsd with everything under dir; stopped at the end of the test.
struct PrintServer {
    std::string dir;
    int port = -1;
    pid_t pid = -1;

    ~PrintServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }

    void start(const std::string& root) {
        dir = root;
        port = free_port();
        mkdir(dir.c_str(), 0755);
        for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "ppd", "serverbin",
                                "serverbin/backend"})
            mkdir((dir + "/" + sub).c_str(), 0755);
        // The server runs backends as its own user, who writes the output.
        mkdir((dir + "/out").c_str(), 0777);
        chmod((dir + "/out").c_str(), 0777);
        symlink("/usr/lib/cups/daemon", (dir + "/serverbin/daemon").c_str());
        // The filters the drivers' PPDs name, the drivers' own among them.
        symlink("/usr/lib/cups/filter", (dir + "/serverbin/filter").c_str());
        // The driverless printer's device: its IPP address.
        symlink("/usr/lib/cups/backend/ipp", (dir + "/serverbin/backend/ipp").c_str());
        // The device: the job's file, byte for byte, to the path in its URI,
        // and a copy named for the job (PATH.job1).
        write_script(dir + "/serverbin/backend/capture",
                     "#!/bin/sh\n"
                     "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
                     "out=${DEVICE_URI#capture:}\n"
                     "cat \"${6:--}\" > \"$out.part\" && cp \"$out.part\" \"$out.job$1\" &&\n"
                     "  mv \"$out.part\" \"$out\"\n");
        const std::string log = dir + "/log/";
        write_file(dir + "/cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port) +
                                            "\nLogLevel debug\nBrowsing Off\n"
                                            "DefaultAuthType None\nWebInterface No\n"
                                            "<Location />\n  Order allow,deny\n"
                                            "  Allow 127.0.0.1\n</Location>\n"
                                            "<Location /admin>\n  Order allow,deny\n"
                                            "  Allow 127.0.0.1\n</Location>\n"
                                            "<Policy default>\n  <Limit All>\n"
                                            "    Order deny,allow\n  </Limit>\n</Policy>\n");
        write_file(dir + "/cups-files.conf",
                   "ServerRoot " + dir + "\nStateDir " + dir + "/state\nCacheDir " + dir +
                       "/cache\nRequestRoot " + dir + "/spool\nTempDir " + dir +
                       "/spool/tmp\nServerBin " + dir + "/serverbin\nDataDir /usr/share/cups\n" +
                       "ErrorLog " + log + "error_log\nAccessLog " + log + "access_log\n" +
                       "PageLog " + log + "page_log\nPrintcap " + dir + "/printcap\n");
        pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl(cupsd_path, cupsd_path, "-f", "-c", (dir + "/cupsd.conf").c_str(), "-s",
                  (dir + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    bool running() {
        if (pid <= 0) return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        return true;
    }

    std::string server() const { return "127.0.0.1:" + std::to_string(port); }
    std::string error_log() const { return read_file(dir + "/log/error_log"); }
};

// Why no print server can run here, or empty; lpadmin's path is set.
std::string cannot_serve(std::string& lpadmin) {
    std::string missing;
    if (access(cupsd_path, X_OK) != 0) missing += std::string(" ") + cupsd_path;
    if (find_program("lp").empty()) missing += " lp";
    lpadmin = find_program("lpadmin");
    if (lpadmin.empty()) missing += " lpadmin";
    if (!missing.empty())
        return "no print server here: not installed:" + missing +
               " (Debian cups-daemon, cups-client)";
    // cupsd run as root hands each job to a backend as another user (lp); a
    // user namespace that maps root alone (unshare -r) has no other user.
    if (geteuid() == 0 && maps_one_user())
        return "root here is a user namespace's, which maps no other user: cupsd "
               "cannot run its backend as lp";
    return "";
}

// Starts the server in dir; why it did not start, or empty.
std::string start_server(ScratchDir& dir, PrintServer& server) {
    // The server's user, who runs the backend, passes through to its files.
    chmod(dir.path.c_str(), 0755);
    server.start(dir.file("cups"));
    if (!eventually([&] { return !server.running() || accepts(server.port); }, 20) ||
        !server.running())
        return "cupsd cannot run on this machine: " +
               (server.error_log().empty() ? std::string("it wrote no log") : server.error_log());
    return "";
}

TEST(QlprintCups, ARealPrintServerReceivesTheJob) {
    std::string lpadmin;
    if (const std::string why = cannot_serve(lpadmin); !why.empty()) GTEST_SKIP() << why;
    ScratchDir dir;
    PrintServer server;
    if (const std::string why = start_server(dir, server); !why.empty()) GTEST_SKIP() << why;

    const EnvVars env{{"CUPS_SERVER", server.server()}};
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

// The printer's raster as rows of dots, one row a line fed.
using Raster = std::vector<std::vector<bool>>;

void add_bits(std::vector<bool>& row, unsigned char byte) {
    for (int k = 7; k >= 0; --k)
        row.push_back((byte >> k) & 1);
}

// A LabelWriter's stream: ESC D n sets the bytes of a line, ESC B n the
// blank bytes before it; SYN and n bytes is a line, ETB a line in runs
// (a byte: the colour in its top bit, the dots less one below).
Raster labelwriter_raster(const std::string& data) {
    Raster rows;
    std::size_t bytes = 0, tab = 0;
    for (std::size_t i = 0; i < data.size();) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == 0x1b && i + 1 < data.size()) {
            const char op = data[i + 1];
            if (op == 'D' || op == 'B') {
                (op == 'D' ? bytes : tab) = static_cast<unsigned char>(data[i + 2]);
                i += 3;
            } else {
                i += op == 'L' || op == 'Q' || op == 'f' ? 4 : 2;
            }
        } else if (c == 0x16 || c == 0x17) {
            std::vector<bool> row(tab * 8, false);
            ++i;
            if (c == 0x16) {
                for (std::size_t k = 0; k < bytes && i < data.size(); ++k)
                    add_bits(row, static_cast<unsigned char>(data[i++]));
            } else {
                while (row.size() < (tab + bytes) * 8 && i < data.size()) {
                    const unsigned char run = static_cast<unsigned char>(data[i++]);
                    row.insert(row.end(), (run & 0x7f) + 1u, (run & 0x80) != 0);
                }
            }
            rows.push_back(row);
        } else {
            ++i;
        }
    }
    return rows;
}

// A QL's stream after its leading NULs: ESC @, ESC i commands, M (the
// compression), then a line each: g with its length and the bytes
// (PackBits when compressed), Z a blank line; a page ends in FF, the last
// in SUB.
std::vector<Raster> ql_pages(const std::string& data) {
    std::vector<Raster> pages(1);
    std::size_t i = 0;
    while (i < data.size() && data[i] == 0)
        ++i;
    bool packed = false;
    while (i < data.size()) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == 0x1b && i + 1 < data.size() && data[i + 1] == '@') {
            i += 2;
        } else if (c == 0x1b && i + 2 < data.size() && data[i + 1] == 'i') {
            const std::string lengths = "M1K1d2z10a1A1U15";
            const std::size_t at = lengths.find(data[i + 2]);
            if (at == std::string::npos) break;
            i += 3 + std::stoul(lengths.substr(
                         at + 1, lengths[at + 2] >= '0' && lengths[at + 2] <= '9' ? 2 : 1));
        } else if (c == 'M') {
            packed = data[i + 1] == 2;
            i += 2;
        } else if (c == 'Z') {
            pages.back().emplace_back();
            ++i;
        } else if (c == 'g' && i + 2 < data.size()) {
            const std::size_t n = static_cast<unsigned char>(data[i + 2]);
            const std::string line = data.substr(i + 3, n);
            i += 3 + n;
            std::vector<bool> row;
            for (std::size_t k = 0; k < line.size();) {
                const unsigned char h = static_cast<unsigned char>(line[k++]);
                if (!packed) {
                    add_bits(row, h);
                } else if (h < 128) {
                    for (unsigned j = 0; j <= h && k < line.size(); ++j)
                        add_bits(row, static_cast<unsigned char>(line[k++]));
                } else if (k < line.size()) {
                    const unsigned char b = static_cast<unsigned char>(line[k++]);
                    for (unsigned j = 0; j < 257u - h; ++j)
                        add_bits(row, b);
                }
            }
            pages.back().push_back(row);
        } else if (c == 0x1a || c == 0x0c) {
            if (!pages.back().empty()) pages.emplace_back();
            ++i;
        } else {
            break;
        }
    }
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

Raster ql_raster(const std::string& data) {
    Raster rows;
    for (const Raster& page : ql_pages(data))
        rows.insert(rows.end(), page.begin(), page.end());
    return rows;
}

// How many lines fed and dots across the ink spans.
struct Ink {
    std::size_t along = 0, across = 0;
};
Ink ink_of(const Raster& rows) {
    std::size_t first = rows.size(), last = 0, left = SIZE_MAX, right = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t x = 0; x < rows[r].size(); ++x)
            if (rows[r][x]) {
                first = std::min(first, r);
                last = std::max(last, r);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (first > last) return {};
    return {last - first + 1, right - left + 1};
}

// A queue made from a driver's own PPD, its device a file under out/.
void add_driver_queue(const std::string& lpadmin, const PrintServer& server, const ScratchDir& dir,
                      const std::string& queue, const std::string& driver, const std::string& ppd,
                      const std::string& loaded, const EnvVars& env) {
    const std::string path = dir.file(queue + ".ppd");
    const RunResult made =
        run_program({"/bin/sh", "-c", "exec " + driver + " cat '" + ppd + "' > '" + path + "'"},
                    dir.path, "", 20, env);
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult added =
        run_program({lpadmin, "-p", queue, "-v", "capture:" + server.dir + "/out/" + queue + ".out",
                     "-P", path, "-o", "PageSize=" + loaded, "-E"},
                    dir.path, "", 20, env);
    ASSERT_EQ(added.status, 0) << added.err;
}

// qlabels' own print command, unchanged, to the queue LPDEST names.
TEST(QlprintCups, LabelPrintersPrintTheRollTheyHaveLoadedThroughTheirDrivers) {
    std::string lpadmin;
    if (const std::string why = cannot_serve(lpadmin); !why.empty()) GTEST_SKIP() << why;
    ScratchDir dir;
    PrintServer server;
    if (const std::string why = start_server(dir, server); !why.empty()) GTEST_SKIP() << why;
    const EnvVars env{{"CUPS_SERVER", server.server()}};
    add_driver_queue(lpadmin, server, dir, "lw450", "/usr/lib/cups/driver/dymo",
                     "dymo:0/cups/model/lw450.ppd", "w79h252", env);
    add_driver_queue(lpadmin, server, dir, "ql570", "/usr/lib/cups/driver/ptouch",
                     "ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd", "29x90mm", env);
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
        EXPECT_TRUE(eventually(
            [&] {
                return read_file(server.dir + "/log/page_log").find(page_line) != std::string::npos;
            },
            25))
            << server.error_log();
        EXPECT_NE(read_file(server.dir + "/log/page_log")
                      .find(std::string("labels.pdf ") + printer.media),
                  std::string::npos)
            << read_file(server.dir + "/log/page_log");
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
TEST(QlprintCups, AContinuousRollIsCutToEachLabelsLength) {
    std::string lpadmin;
    if (const std::string why = cannot_serve(lpadmin); !why.empty()) GTEST_SKIP() << why;
    ScratchDir dir;
    PrintServer server;
    if (const std::string why = start_server(dir, server); !why.empty()) GTEST_SKIP() << why;
    const EnvVars env{{"CUPS_SERVER", server.server()}};
    add_driver_queue(lpadmin, server, dir, "ql570", "/usr/lib/cups/driver/ptouch",
                     "ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd", "62mm", env);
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
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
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
        cols += (cols.empty() ? "" : ",") + col(size.width, size.length);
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
TEST(QlprintCups, ADriverlessPrinterPrintsOnTheMediaItLists) {
    std::string lpadmin;
    if (const std::string why = cannot_serve(lpadmin); !why.empty()) GTEST_SKIP() << why;
    const std::string ippeveprinter = find_program("ippeveprinter");
    const std::string dbus = find_program("dbus-daemon");
    if (ippeveprinter.empty() || dbus.empty())
        GTEST_SKIP() << "no driverless printer here: not installed:"
                     << (ippeveprinter.empty() ? " ippeveprinter (Debian cups-ipp-utils)" : "")
                     << (dbus.empty() ? " dbus-daemon (Debian dbus-daemon)" : "");
    ScratchDir dir;
    PrintServer server;
    if (const std::string why = start_server(dir, server); !why.empty()) GTEST_SKIP() << why;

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

    const EnvVars env{{"CUPS_SERVER", server.server()}};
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
