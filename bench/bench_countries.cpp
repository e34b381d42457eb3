// The countries of the installed iso-codes: loading the table (once a run,
// before the first address), finding a written country by its English name
// and by a translation only some catalogue has (the first time, when every
// catalogue must be read), a name none knows, and the country line in
// French. A merge asks for few distinct names, each remembered, so the
// first time of each is what it costs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qlprint/locale/countries.h"

namespace {

void BM_LoadTable(benchmark::State& state) {
    for (auto _ : state) {
        CountryTable table = load_country_table(CountryPlaces{});
        benchmark::DoNotOptimize(table.countries.data());
    }
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

// written found in a fresh table each time: the cost of its first lookup.
void first_lookup(benchmark::State& state, const char* written,
                  const std::vector<std::string>& languages) {
    for (auto _ : state) {
        state.PauseTiming();
        CountryTable table = load_country_table(CountryPlaces{});
        state.ResumeTiming();
        benchmark::DoNotOptimize(find_country(table, written, languages));
        state.PauseTiming();
        table = CountryTable{}; // not timed: freeing the catalogues read
        state.ResumeTiming();
    }
}

void BM_FindEnglishName(benchmark::State& state) {
    first_lookup(state, "Germany", {});
}
BENCHMARK(BM_FindEnglishName)->Unit(benchmark::kMicrosecond);

void BM_FindInLanguage(benchmark::State& state) {
    first_lookup(state, "Allemagne", {"fr"});
}
BENCHMARK(BM_FindInLanguage)->Unit(benchmark::kMicrosecond);

void BM_FindThroughEveryCatalogue(benchmark::State& state) {
    first_lookup(state, "Alemanha", {});
}
BENCHMARK(BM_FindThroughEveryCatalogue)->Unit(benchmark::kMillisecond);

// A name no catalogue has, even folded: every translation folded once.
void BM_FindUnknownName(benchmark::State& state) {
    first_lookup(state, "Atlantis", {});
}
BENCHMARK(BM_FindUnknownName)->Unit(benchmark::kMillisecond);

// A name seen before: what every later address of the country costs.
void BM_FindRemembered(benchmark::State& state) {
    const CountryTable table = load_country_table(CountryPlaces{});
    const std::vector<std::string> languages = {"fr"};
    find_country(table, "Alemanha", languages);
    for (auto _ : state)
        benchmark::DoNotOptimize(find_country(table, "Alemanha", languages));
}
BENCHMARK(BM_FindRemembered);

void BM_CountryLineFrench(benchmark::State& state) {
    const CountryTable table = load_country_table(CountryPlaces{});
    const Country* germany = country_by_code(table, "DE");
    if (!germany) {
        state.SkipWithError("iso-codes is not installed");
        return;
    }
    const std::vector<std::string> languages = {"fr"};
    for (auto _ : state) {
        std::string line = country_line(table, *germany, languages);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_CountryLineFrench);

} // namespace

BENCHMARK_MAIN();
