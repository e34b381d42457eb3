// Frame cost: bytes and time of the frames the terminal backend sends.
#include <benchmark/benchmark.h>

#include "screen/console.h"
#include "screen/memory_backend.h"
#include "terminal/render.h"
#include "workflow/entry_area.h"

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

} // namespace

BENCHMARK_MAIN();
