// The job file: from the count to a closed name.fil, as the flow writes it
// between Enter at the count prompt and the font prompt.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "screen/memory_backend.h"
#include "screen/textfile.h"
#include "workflow/main_flow.h"

namespace {

void BM_JobFile(benchmark::State& state) {
    use_memory_backend();
    char name[] = "/tmp/qlabels-bench-XXXXXX";
    const std::filesystem::path dir = mkdtemp(name);
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::vector<std::string> lines = {"Jane Doe", "1 Main St", "Springfield, IL  62701"};
    lines[0].resize(25, ' ');
    lines[1].resize(25, ' ');
    lines[2].resize(30, ' ');
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        create_file("name.fil");
        write_labels(lines, count);
        close_file();
    }
    state.SetComplexityN(count);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir / "name.fil"));
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_JobFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(32767)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
