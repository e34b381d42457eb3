// Frame cost: bytes and time of the frames the terminal backend sends.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/memory_backend.h"
#include "terminal/profile.h"
#include "terminal/render.h"
#include "terminal/terminfo.h"
#include "workflow/entry_area.h"
#include "workflow/main_flow.h"

namespace {

const TerminalCaps xterm_caps = {true, "\x1b[3 q", "\x1b[1 q", "\x1b[1 q"};
const TerminalCaps direct_caps = {true, "\x1b[3 q", "\x1b[1 q", "\x1b[1 q", ColourForm::pc};

// The address entry screen as the program draws it, the cursor at the
// start of the name.
void draw_entry_screen() {
    use_memory_backend();
    draw_entry_area();
    move_cursor(address_first_row, address_start_column);
    set_cursor_shape(1, 7);
}

void full_frame(benchmark::State& state, const TerminalCaps& caps) {
    draw_entry_screen();
    TerminalView view{};
    std::string out;
    for (auto _ : state) {
        forget_view(view);
        out.clear();
        render_frame(console, view, caps, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

void BM_FullFrame(benchmark::State& state) {
    full_frame(state, xterm_caps);
}
BENCHMARK(BM_FullFrame);

// The same frame in direct colour: the PC's RGB values in every SGR.
void BM_FullFramePc(benchmark::State& state) {
    full_frame(state, direct_caps);
}
BENCHMARK(BM_FullFramePc);

void BM_OneChangedCell(benchmark::State& state) {
    draw_entry_screen();
    TerminalView view{};
    std::string out;
    render_frame(console, view, xterm_caps, out);
    std::size_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        // One cell far from the cursor changes; the cursor stays.
        screen_cell(console.screen, 4, 6)[0] = static_cast<std::uint8_t>('a' + n++ % 26);
        out.clear();
        render_frame(console, view, xterm_caps, out);
        bytes = out.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OneChangedCell);

void BM_TypedCharacter(benchmark::State& state) {
    draw_entry_screen();
    TerminalView view{};
    std::string out;
    render_frame(console, view, xterm_caps, out);
    std::size_t total = 0, frames = 0;
    char letter = 'a';
    for (auto _ : state) {
        // Typing at the cursor, as the field editor echoes it; each pass
        // over the field types another letter, so every cell changes.
        if (console.state.column >= address_start_column + address_widths[0]) {
            move_cursor(address_first_row, address_start_column);
            letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
        }
        put_text(std::string(1, letter));
        out.clear();
        render_frame(console, view, xterm_caps, out);
        total += out.size();
        ++frames;
    }
    state.counters["bytes_per_char"] = static_cast<double>(total) / static_cast<double>(frames);
}
BENCHMARK(BM_TypedCharacter);

// The frames the program presents from its start to the entry screen
// waiting for the first key: the blue screen and title, the explode steps.
std::vector<Console> start_frames() {
    use_memory_backend();
    try {
        main_flow();
    } catch (const ScriptEnded&) {
        // The first wait for a key: the entry screen is settled.
    }
    return memory_backend.frames;
}

// What the program finds in the terminfo entry of `name`, as at start.
TerminalCaps caps_of(const char* name) {
    setenv("TERM", name, 1);
    if (!terminfo_setup()) return {};
    return make_profile(terminfo_database, false, {"", "ansi"}).caps;
}

// Bytes of the first frame and of all the start's frames, each sent after
// the backend's clear as the terminal backend sends them: xterm-256color
// has bce and ECH, tmux-256color neither, side by side.
void BM_StartFrames(benchmark::State& state) {
    const std::vector<Console> frames = start_frames();
    const struct {
        const char* term;
        const char* counter;
    } terminals[] = {{"xterm-256color", "xterm"}, {"tmux-256color", "tmux"}};
    TerminalCaps caps[2];
    for (int t = 0; t < 2; ++t)
        caps[t] = caps_of(terminals[t].term);
    std::size_t first[2] = {}, run[2] = {};
    for (auto _ : state)
        for (int t = 0; t < 2; ++t) {
            TerminalView view{};
            forget_view(view);
            view.row = view.column = 1; // the clear left the cursor home
            run[t] = 0;
            for (std::size_t i = 0; i < frames.size(); ++i) {
                std::string out;
                render_frame(frames[i], view, caps[t], out);
                if (i == 0) first[t] = out.size();
                run[t] += out.size();
            }
            benchmark::DoNotOptimize(run[t]);
        }
    for (int t = 0; t < 2; ++t) {
        state.counters[std::string("first_frame_") + terminals[t].counter] =
            static_cast<double>(first[t]);
        state.counters[std::string("run_") + terminals[t].counter] = static_cast<double>(run[t]);
    }
    state.counters["frames"] = static_cast<double>(frames.size());
}
BENCHMARK(BM_StartFrames)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
