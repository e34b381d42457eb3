// What drawing the first page in the terminal (qlprint --show) adds to a
// one-page job: one label on the roll, and a 5160 sheet of 30 labels. The
// real qlprint runs in a 100 x 40 pseudo-terminal read by libvterm, with
// QLPRINT_WAIT=never, from its start to its exit. Each iteration runs the
// same job without --show (the floor) and then with QLPRINT_SHOW set, so the
// time added is paired with a floor taken moments before; the picture's
// bytes are what the terminal got beyond the floor's. qlprint_cpu_ms is the
// program's CPU time over all its threads; where it is well under the run's
// time, the program was waiting, mostly for the emulator to read a large
// picture (the CPU column is the benchmark's own, the emulator's). The
// label says what was drawn and whether the terminal was asked first. The
// target is at most 150 ms added per one-page job in this window: reported
// here, never asserted. BM_FloorNoPty is the floor without a terminal
// (stdout and stderr on /dev/null), to show what the pty and the emulator
// cost by themselves; BM_CatPicture the peer of a picture, cat writing its
// bytes into the same terminal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "bench/floors/program_run.h"
#include "tests/e2e/harness/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Job {
    const char* name;
    const char* file;
    std::vector<std::string> args; // after the job file
    int labels;
};

const Job jobs[] = {
    {"one_label", "one.fil", {}, 1},
    {"sheet_5160", "sheet.fil", {"+st", "5160"}, 30},
};

std::string scratch;

std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// A job file of count labels as the label program writes it.
void write_job(const std::string& path, int count) {
    std::string job;
    for (int k = 0; k < count; ++k)
        job += padded("Ann M\x81ller " + std::to_string(k + 1), 25) + "\r\n" +
               padded(std::to_string(100 + k) + " Oak Avenue", 25) + "\r\n" +
               padded("Springfield, IL 627" + std::to_string(10 + k), 30) + "\r\n\\v+.09i\r\n";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(job.data(), 1, job.size(), out);
    std::fclose(out);
}

// The scratch directory is home, configuration and cache, and no printer
// of this machine's own is named, so each run reads and writes only there.
// Nothing of the terminal the benchmark itself runs in is left for
// libchafa's terminal database to find: TERM alone names the emulator.
void make_scratch() {
    char name[] = "/tmp/bench-show-XXXXXX";
    scratch = mkdtemp(name);
    for (const Job& job : jobs)
        write_job(scratch + "/" + job.file, job.labels);
    setenv("HOME", scratch.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch + "/.cache").c_str(), 1);
    setenv("XDG_DATA_DIRS", (scratch + "/.local/share").c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("QLPRINT_WAIT", "never", 1);
    for (const char* variable :
         {"LPDEST", "PRINTER", "QLPRINT_SHOW", "QLPRINT_PDF", "QLPRINT_STOCK", "QLPRINT_START",
          "QLPRINT_PREVIEW", "LC_ALL", "LANGUAGE", "TERM_PROGRAM", "TERM_PROGRAM_VERSION",
          "COLORTERM", "KITTY_WINDOW_ID", "VTE_VERSION", "WEZTERM_EXECUTABLE", "TMUX", "STY",
          "WT_SESSION", "KONSOLE_VERSION"})
        unsetenv(variable);
}

struct Run {
    bool ok = false;
    double seconds = 0;
    double cpu_seconds = 0; // the program's own, user and system
    std::size_t bytes = 0;
    std::string output;
};

// User and system time of the children reaped so far.
double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// qlprint on the job in a 100 x 40 terminal, QLPRINT_SHOW=show (none when
// empty), timed from its start to its exit.
Run run_in_pty(const Job& job, const std::string& show, bool answer_queries) {
    SessionOptions options;
    options.program = QLPRINT_BIN;
    options.args = {job.file};
    options.args.insert(options.args.end(), job.args.begin(), job.args.end());
    options.cwd = scratch;
    options.rows = 40;
    options.columns = 100;
    options.answer_queries = answer_queries;
    if (!show.empty()) options.env = {{"QLPRINT_SHOW", show}};
    Run run;
    int status = -1;
    const double cpu_before = children_cpu_seconds();
    const auto start = Clock::now();
    SessionPtr s{start_session(options)};
    if (!s || !wait_exit(s.get(), patience_ms, &status, nullptr)) return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpu_seconds = children_cpu_seconds() - cpu_before;
    run.ok = status == 0;
    run.bytes = bytes_received(s.get());
    run.output = received(s.get());
    return run;
}

// What the program drew and whether it asked the terminal first, from the
// bytes themselves.
std::string drawn_as(const std::string& output) {
    std::string drawn = "cells";
    if (output.find("\x1bP0;1;0q") != std::string::npos) drawn = "sixels";
    if (output.find("\x1b_G") != std::string::npos) drawn = "kitty";
    const bool asked = output.find("\x1b[c") != std::string::npos;
    return drawn + (asked ? ", asked" : ", not asked");
}

void BM_Show(benchmark::State& state, const Job& job, const std::string& show,
             bool answer_queries) {
    double floor_seconds = 0, added_seconds = 0, cpu_seconds = 0;
    std::size_t picture_bytes = 0;
    std::string drawn;
    for (auto _ : state) {
        const Run floor = run_in_pty(job, "", true);
        const Run shown = run_in_pty(job, show, answer_queries);
        if (!floor.ok || !shown.ok) {
            state.SkipWithError("qlprint failed or did not exit");
            return;
        }
        state.SetIterationTime(shown.seconds);
        floor_seconds += floor.seconds;
        added_seconds += shown.seconds - floor.seconds;
        cpu_seconds += shown.cpu_seconds;
        picture_bytes = shown.bytes - floor.bytes;
        drawn = drawn_as(shown.output);
    }
    using benchmark::Counter;
    state.counters["floor_ms"] = Counter(floor_seconds * 1e3, Counter::kAvgIterations);
    state.counters["added_ms"] = Counter(added_seconds * 1e3, Counter::kAvgIterations);
    state.counters["qlprint_cpu_ms"] = Counter(cpu_seconds * 1e3, Counter::kAvgIterations);
    state.counters["picture_bytes"] = static_cast<double>(picture_bytes);
    state.SetLabel(drawn);
}

// The floor in the terminal alone, for its own figure and its bytes.
void BM_FloorInPty(benchmark::State& state, const Job& job) {
    std::size_t bytes = 0;
    double cpu_seconds = 0;
    for (auto _ : state) {
        const Run floor = run_in_pty(job, "", true);
        if (!floor.ok) {
            state.SkipWithError("qlprint failed or did not exit");
            return;
        }
        state.SetIterationTime(floor.seconds);
        bytes = floor.bytes;
        cpu_seconds += floor.cpu_seconds;
    }
    state.counters["qlprint_cpu_ms"] =
        benchmark::Counter(cpu_seconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["report_bytes"] = static_cast<double>(bytes);
}

// The peer floor of a picture: cat writing the very bytes a shown run
// wrote into the same terminal, which is what the emulator's reading of
// them costs, whoever writes them.
void BM_CatPicture(benchmark::State& state, const Job& job, const std::string& show) {
    const Run shown = run_in_pty(job, show, true);
    const std::string file = scratch + "/picture-" + show + ".bytes";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!shown.ok || !out) {
        if (out) std::fclose(out);
        state.SkipWithError("qlprint failed or did not exit");
        return;
    }
    std::fwrite(shown.output.data(), 1, shown.output.size(), out);
    std::fclose(out);
    SessionOptions options;
    options.program = "/bin/cat";
    options.args = {file};
    options.rows = 40;
    options.columns = 100;
    for (auto _ : state) {
        const auto start = Clock::now();
        SessionPtr s{start_session(options)};
        if (!s || !wait_exit(s.get(), patience_ms, nullptr, nullptr)) {
            state.SkipWithError("cat did not exit");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["bytes"] = static_cast<double>(shown.output.size());
}

// The floor with no terminal: nothing to set up or read but the process.
void BM_FloorNoPty(benchmark::State& state, const Job& job) {
    std::vector<std::string> argv{QLPRINT_BIN, job.file};
    argv.insert(argv.end(), job.args.begin(), job.args.end());
    long max_rss = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (run_program_measured(argv, scratch, max_rss) != 0) {
            state.SkipWithError("qlprint failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["max_rss_kB"] = static_cast<double>(max_rss);
}

} // namespace

int main(int argc, char** argv) {
    make_scratch();
    benchmark::Initialize(&argc, argv);
    for (const Job& job : jobs) {
        const std::string name = job.name;
        benchmark::RegisterBenchmark(("BM_FloorNoPty/" + name).c_str(), BM_FloorNoPty, job)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("BM_FloorInPty/" + name).c_str(), BM_FloorInPty, job)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        // "1" is the automatic road, which asks the terminal; "silent" the
        // same where the terminal never answers, so the question waits its
        // 200 ms out.
        for (const auto& [show, answers, label] :
             {std::tuple{"symbols", true, "symbols"}, std::tuple{"sixels", true, "sixels"},
              std::tuple{"kitty", true, "kitty"}, std::tuple{"1", true, "automatic"},
              std::tuple{"1", false, "automatic_silent"}})
            benchmark::RegisterBenchmark(("BM_Show/" + name + "/" + label).c_str(), BM_Show, job,
                                         std::string(show), answers)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        for (const char* show : {"sixels", "kitty"})
            benchmark::RegisterBenchmark(("BM_CatPicture/" + name + "/" + show).c_str(),
                                         BM_CatPicture, job, std::string(show))
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    long ignored = 0;
    run_program_measured({"/bin/rm", "-rf", scratch}, "/", ignored);
}
