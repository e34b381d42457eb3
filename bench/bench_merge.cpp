// qlprint --merge on 10,000 and 32,767 distinct UTF-8 addresses from CSV on
// 5160 sheets, and on 10,000 of 50 countries (each laid out as its post
// asks, the country last in capitals), beside two floors (bench/floors/merge_floors.h): one that
// shapes each line once with Pango, as qlprint must, and one that uses
// cairo's toy font without shaping. All run as whole programs; each reports
// its peak resident size, and qlprint its time as a multiple of each
// floor's. Where the desktop label designer's batch printer
// (glabels-3-batch) is installed, it prints 1,000 of the addresses on the
// same stock beside qlprint, and the ratio is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/floors/merge_floors.h"
#include "bench/floors/program_run.h"
#include "qlprint/diagnostics.h"
#include "qlprint/input/merge_source.h"

namespace {

struct Files {
    std::string dir, csv, lines;
};

// count addresses, every one different, in Latin letters with accents,
// Greek and Cyrillic (all in the default font, so the unshaped floor needs
// no fallback): as CSV for qlprint, and as lines for the floors (a blank
// line after each address).
// With countries, each address also has a country of 50, written as
// address books hold them (English, their own language, a code), and the
// floors draw the lines qlprint makes of them, read in-process.
Files make_files(int count, bool countries = false) {
    char name[] = "/tmp/bench-merge-XXXXXX";
    Files files;
    files.dir = mkdtemp(name);
    files.csv = files.dir + "/addresses.csv";
    files.lines = files.dir + "/lines.txt";
    static const char* const first[] = {"John", "Mary", "Zoë",   "René",  "Jürgen", "Ζωή",
                                        "Иван", "Ana",  "Søren", "Łucja", "Nguyễn", "Олена"};
    static const char* const last[] = {"Smith",  "Müller",   "García",   "Παπαδάκη", "Петров",
                                       "Dubois", "Nørgaard", "Kowalska", "O'Neil",   "Šimić"};
    static const char* const streets[] = {"Main Street", "Hauptstraße",  "Rue de la Paix",
                                          "Οδός Ερμού",  "Тверская ул.", "Elm Road",
                                          "Calle Mayor"};
    static const char* const towns[] = {"Springfield, IL", "Zürich",          "Αθήνα",
                                        "Москва",          "Kraków",          "Orléans",
                                        "København",       "Capital City, ST"};
    static const char* const nations[] = {
        "USA",         "Deutschland", "France",    "United Kingdom", "Nederland",  "Schweiz",
        "Sverige",     "Polska",      "Italia",    "España",         "Australia",  "Canada",
        "México",      "India",       "Japan",     "Brasil",         "Österreich", "Belgique",
        "Danmark",     "Norge",       "Suomi",     "Portugal",       "Ελλάδα",     "Россия",
        "Türkiye",     "Ireland",     "NZ",        "South Africa",   "Egypt",      "Kenya",
        "Nigeria",     "Argentina",   "Chile",     "Colombia",       "Peru",       "CN",
        "South Korea", "Taiwan",      "Singapore", "Thailand",       "Viet Nam",   "Indonesia",
        "Philippines", "Malaysia",    "UAE",       "Israel",         "Česko",      "Magyarország",
        "România",     "Україна"};
    std::string csv = countries ? "Name,Street,City,State,Postal Code,Country\r\n"
                                : "Name,Street,City,Postal Code\r\n",
                lines;
    for (int k = 0; k < count; ++k) {
        const std::string name_line = std::string(first[k % 12]) + " " + last[k / 12 % 10];
        const std::string street = std::to_string(k + 1) + " " + streets[k % 7];
        const std::string town = towns[k / 7 % 8];
        const std::string code = std::to_string(10000 + k);
        if (countries) {
            const std::string city = town.substr(0, town.find(','));
            const std::string region = town.find(',') == std::string::npos ? "" : "ST";
            csv += "\"" + name_line + "\",\"" + street + "\",\"" + city + "\"," + region + "," +
                   code + "," + nations[k % 50] + "\r\n";
            continue;
        }
        csv += "\"" + name_line + "\",\"" + street + "\",\"" + town + "\"," + code + "\r\n";
        lines += name_line + "\n" + street + "\n" + town + " " + code + "\n\n";
    }
    if (countries) {
        Reports reports;
        for (const MergeRecord& record : parse_merge(csv, {}, "addresses.csv", reports)) {
            for (const std::string& line : record.lines)
                lines += line + "\n";
            lines += "\n";
        }
    }
    std::ofstream(files.csv, std::ios::binary) << csv;
    std::ofstream(files.lines, std::ios::binary) << lines;
    return files;
}

const Files& files(int count, bool countries = false) {
    static std::map<std::pair<int, bool>, Files> made;
    auto found = made.find({count, countries});
    if (found == made.end())
        found = made.emplace(std::pair{count, countries}, make_files(count, countries)).first;
    return found->second;
}

int run(const std::vector<std::string>& argv, const std::string& dir, long& max_rss) {
    return run_program_measured(argv, dir, max_rss);
}

// The programs timed, on the files made: each floor is this program again.
std::vector<std::string> unshaped_floor(const Files& made) {
    return {"/proc/self/exe", "--floor", made.lines, made.dir + "/floor.pdf"};
}
std::vector<std::string> shaping_floor(const Files& made) {
    return {"/proc/self/exe", "--shaping-floor", made.lines, made.dir + "/shaping-floor.pdf"};
}
std::vector<std::string> qlprint_merge(const Files& made) {
    return {QLPRINT_BIN, "--merge", made.csv, "+st", "5160"};
}

// Each floor's mean seconds a run, by the addresses' count.
std::map<int, double> unshaped_seconds, shaping_seconds;

// One run of argv in dir, in seconds (-1 when it failed), and its peak size.
double timed_run(const std::vector<std::string>& argv, const std::string& dir, long& rss) {
    const auto start = std::chrono::steady_clock::now();
    if (run(argv, dir, rss) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// argv run once an iteration: the mean seconds a run, or -1 when one failed.
double mean_seconds(benchmark::State& state, const std::vector<std::string>& argv,
                    const std::string& dir, long& rss) {
    double total = 0;
    for (auto _ : state) {
        const double seconds = timed_run(argv, dir, rss);
        if (seconds < 0) return -1;
        total += seconds;
    }
    return total / static_cast<double>(state.iterations());
}

// A floor's runs; its mean time is kept for qlprint's ratio to it.
void floor_benchmark(benchmark::State& state, std::vector<std::string> (*argv)(const Files&),
                     std::map<int, double>& kept, const char* failed) {
    const int count = static_cast<int>(state.range(0));
    const Files& made = files(count);
    long rss = 0;
    const double seconds = mean_seconds(state, argv(made), made.dir, rss);
    if (seconds < 0) {
        state.SkipWithError(failed);
        return;
    }
    kept[count] = seconds;
    state.counters["addresses"] = count;
    state.counters["peak_MB"] = static_cast<double>(rss) / 1024;
}

void BM_CairoFloor(benchmark::State& state) {
    floor_benchmark(state, unshaped_floor, unshaped_seconds, "the unshaped floor failed");
}

void BM_PangoFloor(benchmark::State& state) {
    floor_benchmark(state, shaping_floor, shaping_seconds, "the shaping floor failed");
}

void BM_QlprintMerge(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Files& made = files(count);
    long rss = 0;
    const double seconds = mean_seconds(state, qlprint_merge(made), made.dir, rss);
    if (seconds < 0) {
        state.SkipWithError("qlprint failed");
        return;
    }
    state.counters["addresses"] = count;
    state.counters["peak_MB"] = static_cast<double>(rss) / 1024;
    if (shaping_seconds.count(count))
        state.counters["x_shaping_floor"] = seconds / shaping_seconds[count];
    if (unshaped_seconds.count(count))
        state.counters["x_unshaped_floor"] = seconds / unshaped_seconds[count];
}

// The designer's own document for the CSV: Avery 5160, the address in
// three lines at 10 points from each cell's margins, merged by the
// header's names.
std::string glabels_document(const Files& made) {
    const std::string path = made.dir + "/addresses.glabels";
    std::ofstream(path) << R"(<?xml version="1.0"?>
<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Avery" part="5160" size="US-Letter" description="Address Labels">
    <Label-rectangle id="0" width="189pt" height="72pt" round="4.5pt" x_waste="0pt" y_waste="0pt">
      <Markup-margin size="4.5pt"/>
      <Layout nx="3" ny="10" x0="13.5pt" y0="36pt" dx="198pt" dy="72pt"/>
    </Label-rectangle>
  </Template>
  <Objects id="0" rotate="False">
    <Object-text x="18pt" y="4.5pt" w="153pt" h="63pt" justify="Left" valign="Top"
        auto_shrink="False" a0="1" a1="0" a2="0" a3="1" a4="0" a5="0">
      <Span color="0x000000ff" font_family="Sans" font_size="10" font_weight="Regular"
          font_italic="False" line_spacing="1"><Field name="Name"/><NL/><Field name="Street"/><NL/><Field name="City"/> <Field name="Postal Code"/></Span>
    </Object-text>
  </Objects>
  <Merge type="Text/Comma/Line1Keys" src=")" +
                               made.csv + R"("/>
</Glabels-document>
)";
    return path;
}

constexpr const char* glabels_batch = "/usr/bin/glabels-3-batch";
constexpr int peer_count = 1000;
double qlprint_peer_seconds = 0, glabels_seconds = 0;

void BM_QlprintMerge1000(benchmark::State& state) {
    const Files& made = files(peer_count);
    long rss = 0;
    qlprint_peer_seconds = mean_seconds(state, qlprint_merge(made), made.dir, rss);
    if (qlprint_peer_seconds < 0) state.SkipWithError("qlprint failed");
}

void BM_GlabelsBatch1000(benchmark::State& state) {
    const Files& made = files(peer_count);
    const std::string document = glabels_document(made);
    long rss = 0;
    glabels_seconds = mean_seconds(
        state, {glabels_batch, "-o", made.dir + "/glabels.pdf", document}, made.dir, rss);
    if (glabels_seconds < 0) state.SkipWithError("glabels-3-batch failed");
}

BENCHMARK(BM_CairoFloor)
    ->Arg(10000)
    ->Arg(32767)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PangoFloor)
    ->Arg(10000)
    ->Arg(32767)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_QlprintMerge)
    ->Arg(10000)
    ->Arg(32767)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--floor")
        return unshaped_floor_program(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--shaping-floor")
        return shaping_floor_program(argv[2], argv[3]);
    const bool peer = access(glabels_batch, X_OK) == 0;
    if (peer) {
        benchmark::RegisterBenchmark("BM_QlprintMerge1000", BM_QlprintMerge1000)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_GlabelsBatch1000", BM_GlabelsBatch1000)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!peer)
        std::printf("glabels-3-batch is not installed (Debian's glabels): no comparison with it\n");
    else if (qlprint_peer_seconds > 0 && glabels_seconds > 0)
        std::printf("%d addresses on 5160: qlprint %.0f ms, glabels-3-batch %.0f ms; qlprint "
                    "needs %.3f of its time\n",
                    peer_count, qlprint_peer_seconds * 1e3, glabels_seconds * 1e3,
                    qlprint_peer_seconds / glabels_seconds);
    // The ratios to the floors, from the best of five rounds that run the
    // three in turn, so a busy moment of the machine does not fall on one
    // side alone.
    for (const auto& [count, countries] :
         {std::pair{10000, false}, std::pair{32767, false}, std::pair{10000, true}}) {
        const Files& made = files(count, countries);
        const std::vector<std::string> programs[] = {unshaped_floor(made), shaping_floor(made),
                                                     qlprint_merge(made)};
        const char* const names[] = {"the unshaped floor", "the shaping floor", "qlprint"};
        double best[] = {1e9, 1e9, 1e9};
        long rss[] = {0, 0, 0};
        for (int round = 0; round < 5; ++round) {
            for (int p = 0; p < 3; ++p) {
                const double seconds = timed_run(programs[p], made.dir, rss[p]);
                if (seconds < 0) {
                    std::fprintf(stderr, "%s failed\n", names[p]);
                    return 1;
                }
                best[p] = std::min(best[p], seconds);
            }
        }
        auto mb = [](long kb) { return static_cast<double>(kb) / 1024; };
        std::printf("%d distinct addresses%s on 5160, best of 5 rounds: floor (cairo toy font, no "
                    "shaping) %.0f ms (%.1f MB), floor (Pango shaping) %.0f ms (%.1f MB), qlprint "
                    "%.0f ms (%.1f MB): %.2f times the shaping floor, %.2f times the unshaped "
                    "floor\n",
                    count, countries ? " of 50 countries" : "", best[0] * 1e3, mb(rss[0]),
                    best[1] * 1e3, mb(rss[1]), best[2] * 1e3, mb(rss[2]), best[2] / best[1],
                    best[2] / best[0]);
    }
    for (const auto& [count, countries] : {std::pair{peer_count, false}, std::pair{10000, false},
                                           std::pair{32767, false}, std::pair{10000, true}}) {
        long rss = 0;
        run({"/bin/rm", "-rf", files(count, countries).dir}, "/", rss);
    }
}
