// A real print server for tests: cupsd on loopback in a configuration of
// the test's own, its queues' device a backend that writes what it
// receives to a file, and readers of the label printers' raster that
// their drivers' filters make of a job.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// The program's path on PATH or in the system's sbin directories, which a
// user's PATH often lacks (lpadmin lives there); "" when it is nowhere.
std::string find_program(const std::string& name);

// A loopback port nothing listens on now.
int free_port();

// Whether something listens on the loopback port.
bool accepts(int port);

// Polls cond every 50 ms for up to seconds: a bound on a hang, not a
// measure of speed.
template <typename Cond> bool eventually(Cond cond, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (cond()) return true;
        usleep(50000);
    }
    return cond();
}

// cupsd with everything under dir; stopped when this ends. Each queue's
// device capture:PATH writes a job's file, byte for byte, to PATH and a
// copy named for the job (PATH.job1); dir/out/ is writable by the
// server's user, who runs the backend.
struct PrintServer {
    std::string dir;
    int port = -1;
    pid_t pid = -1;

    PrintServer() = default;
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;
    ~PrintServer();

    void start(const std::string& root);
    bool running();

    std::string server() const { return "127.0.0.1:" + std::to_string(port); }
    std::string error_log() const;
    std::string page_log() const;
};

// Why no print server can run here, or empty; lpadmin's path is set.
std::string cannot_serve(std::string& lpadmin);

// Starts the server in scratch/cups, scratch made passable to the
// server's user; why it did not start, or empty.
std::string start_server(const std::string& scratch, PrintServer& server);

// A queue made from a driver's own PPD (the driver program and the PPD's
// name in it), PageSize set to the size loaded, its device the file
// out/QUEUE.out of the server; what went wrong, or empty. Its files are
// made in scratch.
std::string add_driver_queue(const std::string& lpadmin, const PrintServer& server,
                             const std::string& scratch, const std::string& queue,
                             const std::string& driver, const std::string& ppd,
                             const std::string& loaded);

// The printer's raster as rows of dots, one row a line fed.
using Raster = std::vector<std::vector<bool>>;

// A LabelWriter's stream as rows.
Raster labelwriter_raster(const std::string& data);

// A QL's or P-touch's stream as pages of rows, and as the rows of them all.
std::vector<Raster> ql_pages(const std::string& data);
Raster ql_raster(const std::string& data);

// How many lines fed and dots across the ink spans.
struct Ink {
    std::size_t along = 0, across = 0;
};
Ink ink_of(const Raster& rows);
