// qlprint's peak resident size on 1,000, 32,767 and 65,535 labels (the
// most a job takes), every one different, from a job file and from a
// merge, and from a job file of one address copied as often: whole-program
// runs, the peak from wait4's usage, beside each run's time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/floors/program_run.h"
#include "qlprint/input/job_file.h"

namespace {

enum class Kind { distinct_job, copies_job, merge };

struct Files {
    std::string dir, input;
};

std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// count labels: a job file as the label program writes it, or CSV.
Files make_files(int count, Kind kind) {
    char name[] = "/tmp/bench-memory-XXXXXX";
    Files files;
    files.dir = mkdtemp(name);
    files.input = files.dir + (kind == Kind::merge ? "/addresses.csv" : "/name.fil");
    static const char* const first[] = {"John", "Mary", "Ann", "Peter", "Zoe", "Rene"};
    static const char* const last[] = {"Smith", "Jones", "Miller", "Brown", "Garcia"};
    static const char* const streets[] = {"Main Street", "Oak Avenue", "Elm Road", "High St"};
    static const char* const towns[] = {"Springfield, IL", "Shelbyville, IL", "Zurich",
                                        "Capital City, ST"};
    std::string text = kind == Kind::merge ? "Name,Street,City\r\n" : "";
    for (int k = 0; k < count; ++k) {
        const int n = kind == Kind::copies_job ? 0 : k;
        const std::string lines[lines_per_label] = {
            std::string(first[n % 6]) + " " + last[n / 6 % 5],
            std::to_string(n + 1) + " " + streets[n % 4],
            std::string(towns[n / 4 % 4]) + " " + std::to_string(60000 + n),
        };
        if (kind == Kind::merge) {
            text += lines[0] + "," + lines[1] + ",\"" + lines[2] + "\"\r\n";
            continue;
        }
        const std::size_t widths[lines_per_label] = {25, 25, 30};
        for (int i = 0; i < lines_per_label; ++i)
            text += padded(lines[i], widths[i]) + "\r\n";
        text += "\\v+.09i\r\n";
    }
    std::ofstream(files.input, std::ios::binary) << text;
    return files;
}

std::map<std::pair<int, Kind>, Files>& made_files() {
    static std::map<std::pair<int, Kind>, Files> made;
    return made;
}

const Files& files(int count, Kind kind) {
    std::map<std::pair<int, Kind>, Files>& made = made_files();
    auto found = made.find({count, kind});
    if (found == made.end())
        found = made.emplace(std::pair{count, kind}, make_files(count, kind)).first;
    return found->second;
}

int run(const std::vector<std::string>& argv, const std::string& dir, long& max_rss) {
    return run_program_measured(argv, dir, max_rss);
}

// A job file as the label program prints it (qlprint name.fil +fo +pl 1i
// +lm .5i -tm -bm), or a merge on 5160 sheets; the PDF into the run's
// directory.
std::vector<std::string> command(const Files& made, Kind kind) {
    if (kind == Kind::merge) return {QLPRINT_BIN, "--merge", made.input, "+st", "5160"};
    return {QLPRINT_BIN, made.input, "+fo", "+pl", "1i", "+lm", ".5i", "-tm", "-bm"};
}

void measure(benchmark::State& state, Kind kind) {
    const int count = static_cast<int>(state.range(0));
    const Files& made = files(count, kind);
    const std::vector<std::string> argv = command(made, kind);
    long rss = 0, most = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (run(argv, made.dir, rss) != 0) {
            state.SkipWithError("qlprint failed");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        most = std::max(most, rss);
    }
    state.counters["labels"] = count;
    state.counters["peak_MB"] = static_cast<double>(most) / 1024;
}

void BM_JobFileDistinct(benchmark::State& state) {
    measure(state, Kind::distinct_job);
}
void BM_JobFileCopies(benchmark::State& state) {
    measure(state, Kind::copies_job);
}
void BM_MergeDistinct(benchmark::State& state) {
    measure(state, Kind::merge);
}

#define QLPRINT_SIZES                                                                              \
    Arg(1000)                                                                                      \
        ->Arg(32767)                                                                               \
        ->Arg(max_labels)                                                                          \
        ->Iterations(2)                                                                            \
        ->UseManualTime()                                                                          \
        ->Unit(benchmark::kMillisecond)
BENCHMARK(BM_JobFileDistinct)->QLPRINT_SIZES;
BENCHMARK(BM_JobFileCopies)->QLPRINT_SIZES;
BENCHMARK(BM_MergeDistinct)->QLPRINT_SIZES;

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [key, made] : made_files()) {
        long rss = 0;
        run({"/bin/rm", "-rf", made.dir}, "/", rss);
    }
}
