// A real print server takes the job: cupsd on loopback in a configuration
// of the test's own, with one queue whose device is a backend that writes
// what it receives to a file. Skipped, saying why, where the server is not
// installed or cannot start.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
        // The device: the job's file, byte for byte, to the path in its URI.
        write_script(dir + "/serverbin/backend/capture",
                     "#!/bin/sh\n"
                     "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
                     "cat \"${6:--}\" > \"${DEVICE_URI#capture:}\"\n");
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

TEST(QlprintCups, ARealPrintServerReceivesTheJob) {
    std::string missing;
    if (access(cupsd_path, X_OK) != 0) missing += std::string(" ") + cupsd_path;
    if (find_program("lp").empty()) missing += " lp";
    const std::string lpadmin = find_program("lpadmin");
    if (lpadmin.empty()) missing += " lpadmin";
    if (!missing.empty())
        GTEST_SKIP() << "no print server here: not installed:" << missing
                     << " (Debian cups-daemon, cups-client)";
    // cupsd run as root hands each job to a backend as another user (lp); a
    // user namespace that maps root alone (unshare -r) has no other user.
    if (geteuid() == 0 && maps_one_user())
        GTEST_SKIP() << "root here is a user namespace's, which maps no other user: cupsd "
                        "cannot run its backend as lp";
    ScratchDir dir;
    PrintServer server;
    // The server's user, who runs the backend, passes through to its files.
    chmod(dir.path.c_str(), 0755);
    server.start(dir.file("cups"));
    if (!eventually([&] { return !server.running() || accepts(server.port); }, 20) ||
        !server.running())
        GTEST_SKIP() << "cupsd cannot run on this machine: "
                     << (server.error_log().empty() ? "it wrote no log" : server.error_log());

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

} // namespace
