// The real program in a pseudo-terminal: CPU used while it waits for a key,
// and bytes it writes per typed character.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness/harness.h"

namespace {

// CPU time the process has used, in seconds (the scheduler's own count,
// nanoseconds, unlike the 10 ms ticks of /proc/PID/stat).
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e9;
}

// qlabels on its entry screen, settled; null (the benchmark marked as
// failed) when it did not get there.
Session* start_entry_screen(benchmark::State& state, const char* term = "xterm-256color") {
    SessionOptions options;
    options.program = QLABELS_BIN;
    options.term = term;
    // The palette's indexes, whatever COLORTERM this machine has, so the
    // byte figures compare from run to run.
    options.env = {{"QLABELS_COLORS", "ansi"}};
    Session* s = start_session(options);
    if (!s || !wait_for_text(s, 10, 16, "Name:") || !wait_quiet(s, 100)) {
        if (s) end_session(s);
        state.SkipWithError("qlabels did not start");
        return nullptr;
    }
    return s;
}

void BM_IdleCpu(benchmark::State& state) {
    for (auto _ : state) {
        Session* s = start_entry_screen(state);
        if (!s) return;
        double before = cpu_seconds(session_pid(s));
        pump(s, 3000); // waits 3 s for output that never comes
        state.counters["cpu_seconds_in_3s"] = cpu_seconds(session_pid(s)) - before;
        end_session(s);
    }
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

// Shrunk below 80 x 25 with keys held, a lone Esc among them: the Esc time
// of held keys never runs out, so nothing wakes the program.
void BM_IdleCpuWhileSmall(benchmark::State& state) {
    for (auto _ : state) {
        Session* s = start_entry_screen(state);
        if (!s) return;
        resize(s, 20, 70);
        wait_quiet(s, 100);
        send_text(s, "a\x1b");
        wait_quiet(s, 100);
        double before = cpu_seconds(session_pid(s));
        pump(s, 3000);
        state.counters["cpu_seconds_in_3s"] = cpu_seconds(session_pid(s)) - before;
        end_session(s);
    }
}
BENCHMARK(BM_IdleCpuWhileSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BytesPerTypedCharacter(benchmark::State& state) {
    for (auto _ : state) {
        Session* s = start_entry_screen(state);
        if (!s) return;
        const std::string typed = "Jane Q Public";
        reset_bytes_received(s);
        for (char c : typed) {
            send_text(s, std::string(1, c));
            wait_quiet(s, 20);
        }
        state.counters["bytes_per_char"] =
            static_cast<double>(bytes_received(s)) / static_cast<double>(typed.size());
        end_session(s);
    }
}
BENCHMARK(BM_BytesPerTypedCharacter)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every byte from the start to the entry screen settled: the queries, the
// clear, the first frame and the explode. xterm-256color has bce and ECH,
// so runs of blanks go as erases; tmux-256color has neither.
void BM_FirstFrame(benchmark::State& state) {
    for (auto _ : state)
        for (const char* term : {"xterm-256color", "tmux-256color"}) {
            Session* s = start_entry_screen(state, term);
            if (!s) return;
            state.counters[std::string("start_bytes_") + (term[0] == 'x' ? "xterm" : "tmux")] =
                static_cast<double>(bytes_received(s));
            end_session(s);
        }
}
BENCHMARK(BM_FirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The peer: dialog's form of the same three fields on the same terminal,
// from its start until it is drawn and quiet.
void BM_FirstFrameDialogForm(benchmark::State& state) {
    for (auto _ : state) {
        SessionOptions options;
        options.program = "dialog";
        options.term = "xterm-256color";
        options.args = {"--form", "Address",
                        "12",     "60",
                        "3",      "Name:",
                        "1",      "1",
                        "",       "1",
                        "20",     "25",
                        "0",      "Address:",
                        "2",      "1",
                        "",       "2",
                        "20",     "25",
                        "0",      "City, State  ZIP",
                        "3",      "1",
                        "",       "3",
                        "20",     "30",
                        "0"};
        Session* s = start_session(options);
        if (!s ||
            !wait_until(
                s,
                [](Session* ss) { return screen_text(ss).find("Name:") != std::string::npos; }) ||
            !wait_quiet(s, 100)) {
            if (s) end_session(s);
            state.SkipWithError("dialog did not start (Debian dialog)");
            return;
        }
        state.counters["start_bytes_dialog"] = static_cast<double>(bytes_received(s));
        end_session(s);
    }
}
BENCHMARK(BM_FirstFrameDialogForm)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
