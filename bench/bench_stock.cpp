// Sheet layout beside the roll: the same 3,000 labels to PDF, one a page
// on the roll and 30 a page on 5160 sheets (100 sheets). The sheets may
// cost at most 1.5 times the roll. The figures are printed, not judged:
// a busy machine must not fail the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "qlprint/run.h"

namespace {

constexpr int labels = 3000;
constexpr double allowed_ratio = 1.5;

struct Files {
    std::string dir, job, pdf;
};

std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

Files make_files() {
    char name[] = "/tmp/bench-stock-XXXXXX";
    Files files;
    files.dir = mkdtemp(name);
    files.job = files.dir + "/name.fil";
    files.pdf = files.dir + "/labels.pdf";
    static const char* const first[] = {"John", "Mary", "Ann", "Peter", "Zo\x89", "Ren\x82"};
    static const char* const streets[] = {"Main Street", "Oak Avenue", "Elm Road", "High St"};
    std::string job;
    for (int k = 0; k < labels; ++k) {
        job += padded(std::string(first[k % 6]) + " Smith", 25) + "\r\n";
        job += padded(std::to_string(k + 1) + " " + streets[k % 4], 25) + "\r\n";
        job += padded("Springfield, IL " + std::to_string(60000 + k), 30) + "\r\n";
        job += "\\v+.09i\r\n";
    }
    std::FILE* out = std::fopen(files.job.c_str(), "wb");
    std::fwrite(job.data(), 1, job.size(), out);
    std::fclose(out);
    return files;
}

const Files& files() {
    static const Files made = make_files();
    return made;
}

// The label program's command, with or without the sheet stock.
std::vector<std::string> args_for(bool sheet) {
    std::vector<std::string> args = {files().job, "+fo", "+pl", "1i", "+lm", ".25i", "-tm", "-bm"};
    if (sheet) args.insert(args.end(), {"+st", "5160"});
    return args;
}

bool print_once(bool sheet) {
    return run_qlprint(args_for(sheet), files().pdf.c_str(), stderr) == status_printed;
}

void BM_Roll3000Labels(benchmark::State& state) {
    for (auto _ : state)
        if (!print_once(false)) {
            state.SkipWithError("printing failed");
            return;
        }
    state.counters["pages"] = labels;
}
BENCHMARK(BM_Roll3000Labels)->Unit(benchmark::kMillisecond);

void BM_Sheet5160_3000Labels(benchmark::State& state) {
    for (auto _ : state)
        if (!print_once(true)) {
            state.SkipWithError("printing failed");
            return;
        }
    state.counters["pages"] = labels / 30;
}
BENCHMARK(BM_Sheet5160_3000Labels)->Unit(benchmark::kMillisecond);

// The best of a few rounds, in seconds: the least disturbed by the rest
// of the machine.
double best_time(bool sheet) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        if (!print_once(sheet)) return -1;
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // The allocator as qlprint's own main sets it.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 4 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double roll = best_time(false), sheet = best_time(true);
    std::string rm = "rm -rf '" + files().dir + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", rm.c_str());
    if (roll <= 0 || sheet <= 0) {
        std::fprintf(stderr, "printing failed\n");
        return 1;
    }
    const double ratio = sheet / roll;
    std::printf("3000 labels: roll %.1f ms, 5160 sheets %.1f ms, sheets/roll %.2f (at most %.1f)\n",
                roll * 1e3, sheet * 1e3, ratio, allowed_ratio);
    return 0;
}
