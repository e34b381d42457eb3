#include "tests/support/print_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/support/files.h"

namespace {

constexpr const char* cupsd_path = "/usr/sbin/cupsd";

// Whether this process's user namespace maps a single user id.
bool maps_one_user() {
    const std::string map = file_contents("/proc/self/uid_map");
    unsigned long inside = 0, outside = 0, count = 0;
    // A map of "0 1000 1" is one line with a count of 1, so true; "0 0 4294967295" fails on the
    // count. An unreadable map gives an empty string, which sscanf rejects. The newline test
    // refuses a second line, which would map further users.
    return std::sscanf(map.c_str(), "%lu %lu %lu", &inside, &outside, &count) == 3 && count == 1 &&
           map.find('\n') == map.size() - 1;
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs argv in dir against the server, HOME the directory so no client
// configuration but the server's address is read; what it wrote on
// stderr when it failed, or empty. Killed after 20 s: the slowest client
// (a driver writing its PPD, lpadmin adding a queue) took 0.16 s under the
// sanitizers on two cores that four other busy loops shared.
std::string run_client(const std::vector<std::string>& argv, const std::string& dir,
                       const PrintServer& server) {
    int err[2];
    // Close-on-exec keeps both pipe ends out of the client; the copy that dup2 makes on descriptor
    // 2 lacks the flag and survives the exec.
    if (pipe2(err, O_CLOEXEC) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(err[1], 2);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        setenv("CUPS_SERVER", server.server().c_str(), 1);
        setenv("HOME", dir.c_str(), 1);
        // An ignored signal stays ignored across exec, so the default action is restored first.
        // The pending alarm also outlives exec and then ends the client.
        std::signal(SIGALRM, SIG_DFL);
        alarm(20);
        exec_argv(argv);
    }
    // While the parent holds a write end, read would never report end of file.
    close(err[1]);
    std::string text;
    char buffer[4096];
    // The pipe is drained before waitpid, because a client blocked on a full pipe would never
    // exit. Zero ends the loop, an interrupted read is retried and another error stops it.
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Warnings from a client that succeeded are discarded, since callers take any text as failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return argv[0] +
           (WIFEXITED(status) ? " exited with status " + std::to_string(WEXITSTATUS(status))
                              : std::string(" was killed")) +
           ": " + text;
}

// Most significant bit first, the leftmost dot: 0xA0 appends 1, 0, 1 and five zeros.
void add_bits(std::vector<bool>& row, unsigned char byte) {
    for (int k = 7; k >= 0; --k)
        row.push_back((byte >> k) & 1);
}

} // namespace

// The sbin directories are appended because an ordinary user's PATH often lacks them, and lpadmin
// may live there. Being last, they never override a match on PATH.
std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs =
        std::string(path ? path : "/usr/bin:/bin") + ":/usr/local/sbin:/usr/sbin:/sbin";
    for (std::size_t start = 0; start <= dirs.size();) {
        // The last directory has no colon after it, so npos is cut to the string's length; start
        // then becomes size + 1 and ends the loop.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Binding to port 0 makes the kernel pick an unused port, which getsockname reads back. The socket
// is closed again so that cupsd can bind the number itself; -1 means that no port was obtained.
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

PrintServer::~PrintServer() {
    // The guard matters because kill with 0 or -1 signals a whole group of processes, not one
    // child.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    // Waiting reaps the child and lets cupsd finish before the test goes on, for instance to
    // remove its directory.
    waitpid(pid, &status, 0);
}

void PrintServer::start(const std::string& root) {
    dir = root;
    port = free_port();
    mkdir(dir.c_str(), 0755);
    for (const char* sub :
         {"spool", "spool/tmp", "cache", "state", "log", "ppd", "serverbin", "serverbin/backend"})
        mkdir((dir + "/" + sub).c_str(), 0755);
    // The server runs backends as its own user, who writes the output.
    mkdir((dir + "/out").c_str(), 0777);
    // The umask trims the mode given to mkdir, 0777 becoming 0755 under 022, so the mode is set
    // again.
    chmod((dir + "/out").c_str(), 0777);
    symlink("/usr/lib/cups/daemon", (dir + "/serverbin/daemon").c_str());
    // The filters the drivers' PPDs name, the drivers' own among them.
    symlink("/usr/lib/cups/filter", (dir + "/serverbin/filter").c_str());
    // The driverless printer's device: its IPP address.
    symlink("/usr/lib/cups/backend/ipp", (dir + "/serverbin/backend/ipp").c_str());
    // The device: the job's file, byte for byte, to the path in its URI,
    // and a copy named for the job (PATH.job1).
    write_text(dir + "/serverbin/backend/capture",
               "#!/bin/sh\n"
               "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
               "out=${DEVICE_URI#capture:}\n"
               "cat \"${6:--}\" > \"$out.part\" && cp \"$out.part\" \"$out.job$1\" &&\n"
               "  mv \"$out.part\" \"$out\"\n");
    // A new file has no execute bits. Execute permission for everyone also makes cupsd run the
    // backend as its unprivileged user, not as root. The script renames its output last, so once
    // the plain path appears its content is complete.
    chmod((dir + "/serverbin/backend/capture").c_str(), 0755);
    const std::string log = dir + "/log/";
    // Only loopback clients are let in, and the policy requires no user, so lpadmin can add queues
    // without a password.
    write_text(dir + "/cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port) +
                                        "\nLogLevel debug\nBrowsing Off\n"
                                        "DefaultAuthType None\nWebInterface No\n"
                                        "<Location />\n  Order allow,deny\n"
                                        "  Allow 127.0.0.1\n</Location>\n"
                                        "<Location /admin>\n  Order allow,deny\n"
                                        "  Allow 127.0.0.1\n</Location>\n"
                                        "<Policy default>\n  <Limit All>\n"
                                        "    Order deny,allow\n  </Limit>\n</Policy>\n");
    // Spool, state, cache and logs all go under dir, which keeps the machine's own print system
    // untouched; only the data directory is the installed one.
    write_text(dir + "/cups-files.conf",
               "ServerRoot " + dir + "\nStateDir " + dir + "/state\nCacheDir " + dir +
                   "/cache\nRequestRoot " + dir + "/spool\nTempDir " + dir +
                   "/spool/tmp\nServerBin " + dir + "/serverbin\nDataDir /usr/share/cups\n" +
                   "ErrorLog " + log + "error_log\nAccessLog " + log + "access_log\n" + "PageLog " +
                   log + "page_log\nPrintcap " + dir + "/printcap\n");
    pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // With -f cupsd stays in the foreground, so pid remains the server's own and signals and
        // waitpid reach it.
        execl(cupsd_path, cupsd_path, "-f", "-c", (dir + "/cupsd.conf").c_str(), "-s",
              (dir + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

bool PrintServer::running() {
    if (pid <= 0) return false;
    int status = 0;
    // WNOHANG returns 0 while the child lives. Once it has been reaped the number may be reused,
    // so pid is cleared and the destructor will not signal a stranger.
    if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return false;
    }
    return true;
}

std::string PrintServer::error_log() const {
    return file_contents(dir + "/log/error_log");
}

std::string PrintServer::page_log() const {
    return file_contents(dir + "/log/page_log");
}

// Absent programs are gathered into one message. lpadmin receives the path found, which
// add_driver_queue needs later.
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

std::string start_server(const std::string& scratch, PrintServer& server) {
    // The server's user, who runs the backend, passes through to its files.
    chmod(scratch.c_str(), 0755);
    server.start(scratch + "/cups");
    // The wait ends early if cupsd dies, so a bad start need not use up the time limit. As the
    // condition holds for a dead server too, running() is asked again to tell the two apart.
    if (!eventually([&] { return !server.running() || accepts(server.port); }, 20) ||
        !server.running())
        return "cupsd cannot run on this machine: " +
               (server.error_log().empty() ? std::string("it wrote no log") : server.error_log());
    return "";
}

std::string add_driver_queue(const std::string& lpadmin, const PrintServer& server,
                             const std::string& scratch, const std::string& queue,
                             const std::string& driver, const std::string& ppd,
                             const std::string& loaded) {
    // The driver program writes the PPD to a file first, as lpadmin -P takes a path. The shell's
    // exec puts the driver in the shell's place, so the time limit strikes the driver itself. The
    // ppd and path arguments sit in single quotes and must not contain one.
    const std::string path = scratch + "/" + queue + ".ppd";
    if (std::string why =
            run_client({"/bin/sh", "-c", "exec " + driver + " cat '" + ppd + "' > '" + path + "'"},
                       scratch, server);
        !why.empty())
        return why;
    // Placed after -p, -E enables the queue and makes it accept jobs; before it, the option would
    // ask for encryption.
    return run_client({lpadmin, "-p", queue, "-v",
                       "capture:" + server.dir + "/out/" + queue + ".out", "-P", path, "-o",
                       "PageSize=" + loaded, "-E"},
                      scratch, server);
}

// A LabelWriter's stream: ESC D n sets the bytes of a line, ESC B n the
// blank bytes before it; SYN and n bytes is a line, ETB a line in runs
// (a byte: the colour in its top bit, the dots less one below).
Raster labelwriter_raster(const std::string& data) {
    Raster rows;
    // Both settings persist from line to line until another ESC D or ESC B changes them.
    std::size_t bytes = 0, tab = 0;
    for (std::size_t i = 0; i < data.size();) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == 0x1b && i + 1 < data.size()) {
            const char op = data[i + 1];
            if (op == 'D' || op == 'B') {
                (op == 'D' ? bytes : tab) = static_cast<unsigned char>(data[i + 2]);
                i += 3;
            } else {
                // L, Q and f carry two parameter bytes, so four bytes are skipped; other commands
                // are taken as ESC and one letter.
                i += op == 'L' || op == 'Q' || op == 'f' ? 4 : 2;
            }
        } else if (c == 0x16 || c == 0x17) {
            std::vector<bool> row(tab * 8, false);
            ++i;
            if (c == 0x16) {
                for (std::size_t k = 0; k < bytes && i < data.size(); ++k)
                    add_bits(row, static_cast<unsigned char>(data[i++]));
            } else {
                // Runs are read until the row reaches its full width: with tab 1 and bytes 2, that
                // is 24 dots including the 8 blank ones.
                while (row.size() < (tab + bytes) * 8 && i < data.size()) {
                    const unsigned char run = static_cast<unsigned char>(data[i++]);
                    // 0x83 adds four dark dots and 0x05 six white ones.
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

// A QL's or a P-touch's stream after its leading NULs: ESC @, ESC i
// commands, M (the compression), then a line each: g with its length and
// the bytes (PackBits when compressed), or G with a two-byte length (the
// P-touch's), Z a blank line; a page ends in FF, the last in SUB.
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
            const std::string lengths = "M1K1d2z10a1A1U15R1!1";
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
        } else if ((c == 'g' || c == 'G') && i + 2 < data.size()) {
            std::size_t n = static_cast<unsigned char>(data[i + 2]);
            if (c == 'G') n = static_cast<unsigned char>(data[i + 1]) + 256 * n;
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

// Pages are joined end to end, so a row's index counts on from the page before.
Raster ql_raster(const std::string& data) {
    Raster rows;
    for (const Raster& page : ql_pages(data))
        rows.insert(rows.end(), page.begin(), page.end());
    return rows;
}

Ink ink_of(const Raster& rows) {
    std::size_t first = rows.size(), last = 0, left = SIZE_MAX, right = 0;
    bool any = false;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t x = 0; x < rows[r].size(); ++x)
            if (rows[r][x]) {
                any = true;
                first = std::min(first, r);
                last = std::max(last, r);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (!any) return {};
    return {last - first + 1, right - left + 1};
}
