// What the label template database costs a run of the real qlprint: the
// whole --list-stock, and a one-label job on a database stock, each with
// the installed database (its cache made, and without one) beside the same
// run with the database absent (the job on a stock of the user's own with
// the same figures). The database may cost at most 30 ms more. The figures
// are printed, not judged: a busy machine must not fail the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "qlprint/run.h"

extern char** environ;

namespace {

constexpr const char* system_data = "/usr/share";
constexpr const char* database_folder = "/usr/share/libglabels-3.0/templates";
constexpr double allowed_ms = 30;

struct Scratch {
    std::string dir;
    Scratch() {
        char name[] = "/tmp/bench-templates-XXXXXX";
        dir = mkdtemp(name);
        mkdir((dir + "/config").c_str(), 0700);
        mkdir((dir + "/config/qlprint").c_str(), 0700);
        mkdir((dir + "/nodata").c_str(), 0700);
        // Avery 5167 as the database has it, as a stock of the user's own.
        std::FILE* conf = std::fopen((dir + "/config/qlprint/qlprint.conf").c_str(), "w");
        std::fputs("[stock mine]\npage = letter\nlabel = 1.75i 0.5i\ngrid = 4 20\n"
                   "corner = 0.28125i 0.5i\npitch = 2.0625i 0.5i\nradius = 0.0625i\n",
                   conf);
        std::fclose(conf);
        std::FILE* job = std::fopen((dir + "/name.fil").c_str(), "wb");
        std::fputs("John Smith\r\n1 Main Street\r\nSpringfield, IL 62701\r\n\\v+.09i\r\n", job);
        std::fclose(job);
    }
    ~Scratch() {
        const std::string rm = "rm -rf '" + dir + "'";
        if (std::system(rm.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    }
};

const Scratch& scratch() {
    static const Scratch made;
    return made;
}

enum class Db { absent, cached, uncached };

// One run of the real program, its output to /dev/null; whether it ended
// with status 0.
bool run(const std::vector<std::string>& args, Db database) {
    const std::string& dir = scratch().dir;
    const std::string cache = dir + "/cache";
    if (database == Db::uncached) unlink((cache + "/qlprint/templates").c_str());
    std::vector<std::string> env = {
        "HOME=" + dir,
        "XDG_CONFIG_HOME=" + dir + "/config",
        "XDG_CACHE_HOME=" + cache,
        "XDG_DATA_DIRS=" + (database == Db::absent ? dir + "/nodata" : system_data),
        "QLPRINT_PDF=" + dir + "/labels.pdf",
        "QLPRINT_WAIT=never",
        "PATH=/usr/bin:/bin",
    };
    std::vector<std::string> argv = {QLPRINT_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (std::string& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::vector<std::string> list_args = {"--list-stock"};
std::vector<std::string> job_args(Db database) {
    return {scratch().dir + "/name.fil", "+st",
            database == Db::absent ? "mine" : "Avery 5167"};
}

void measure(benchmark::State& state, const std::vector<std::string>& args, Db database) {
    if (database == Db::cached) run(args, database); // the cache made first
    for (auto _ : state)
        if (!run(args, database)) {
            state.SkipWithError("qlprint failed");
            return;
        }
}

void BM_ListStockAbsent(benchmark::State& state) {
    measure(state, list_args, Db::absent);
}
void BM_ListStockCached(benchmark::State& state) {
    measure(state, list_args, Db::cached);
}
void BM_ListStockUncached(benchmark::State& state) {
    measure(state, list_args, Db::uncached);
}
void BM_JobOwnStockAbsent(benchmark::State& state) {
    measure(state, job_args(Db::absent), Db::absent);
}
void BM_JobDatabaseStockCached(benchmark::State& state) {
    measure(state, job_args(Db::cached), Db::cached);
}
BENCHMARK(BM_ListStockAbsent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListStockCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListStockUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobOwnStockAbsent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobDatabaseStockCached)->Unit(benchmark::kMillisecond);

// The best of some rounds, in milliseconds, the runs of the pair taken in
// turn so both see the same machine.
struct Pair {
    double without = 1e9, with = 1e9;
};
Pair best_pair(const std::vector<std::string>& without_args,
               const std::vector<std::string>& with_args, Db with) {
    Pair best;
    auto timed = [](const std::vector<std::string>& args, Db database) {
        const auto start = std::chrono::steady_clock::now();
        if (!run(args, database)) return -1.0;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    if (with == Db::cached) run(with_args, with);
    for (int round = 0; round < 15; ++round) {
        const double a = timed(without_args, Db::absent), b = timed(with_args, with);
        if (a < 0 || b < 0) return {-1, -1};
        best.without = std::min(best.without, a);
        best.with = std::min(best.with, b);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Pair list = best_pair(list_args, list_args, Db::cached);
    const Pair cold = best_pair(list_args, list_args, Db::uncached);
    const Pair job =
        best_pair(job_args(Db::absent), job_args(Db::cached), Db::cached);
    if (list.with < 0 || cold.with < 0 || job.with < 0) {
        std::fprintf(stderr, "qlprint failed\n");
        return 1;
    }
    struct stat folder {};
    if (stat(database_folder, &folder) != 0)
        std::printf("no template database in %s: the figures are of none\n", database_folder);
    std::printf("template database, best of 15 (at most %.0f ms more):\n", allowed_ms);
    std::printf("  --list-stock: absent %.1f ms, with it %.1f ms (+%.1f); its first run, "
                "no cache, %.1f ms (+%.1f)\n",
                list.without, list.with, list.with - list.without, cold.with,
                cold.with - cold.without);
    std::printf("  a job on Avery 5167: own stock %.1f ms, from the database %.1f ms (+%.1f)\n",
                job.without, job.with, job.with - job.without);
    return 0;
}
