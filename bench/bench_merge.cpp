// qlprint --merge on 10,000 and 32,767 distinct UTF-8 addresses from CSV on
// 5160 sheets, beside a floor: a program that draws the same lines with
// cairo alone into a PDF of the same pages, one cairo_show_glyphs a line,
// its font loaded once and its glyphs looked up without shaping. Both run
// as whole programs; each reports its peak resident size, and qlprint its
// time as a multiple of the floor's. Where the desktop label designer's
// batch printer (glabels-3-batch) is installed, it prints 1,000 of the
// addresses on the same stock beside qlprint, and the ratio is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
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

#include "qlprint/stock.h"

namespace {

struct Files {
    std::string dir, csv, lines;
};

// count addresses, every one different, in Latin letters with accents,
// Greek and Cyrillic (all in the default font, so the floor needs no
// fallback): as CSV for qlprint, and as lines for the floor (a blank line
// after each address).
Files make_files(int count) {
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
    std::string csv = "Name,Street,City,Postal Code\r\n", lines;
    for (int k = 0; k < count; ++k) {
        const std::string name_line = std::string(first[k % 12]) + " " + last[k / 12 % 10];
        const std::string street = std::to_string(k + 1) + " " + streets[k % 7];
        const std::string town = towns[k / 7 % 8];
        const std::string code = std::to_string(10000 + k);
        csv += "\"" + name_line + "\",\"" + street + "\",\"" + town + "\"," + code + "\r\n";
        lines += name_line + "\n" + street + "\n" + town + " " + code + "\n\n";
    }
    std::ofstream(files.csv, std::ios::binary) << csv;
    std::ofstream(files.lines, std::ios::binary) << lines;
    return files;
}

const Files& files(int count) {
    static std::map<int, Files> made;
    auto found = made.find(count);
    if (found == made.end()) found = made.emplace(count, make_files(count)).first;
    return found->second;
}

// Runs argv in dir with its output nowhere; its exit status (or -1) and
// its peak resident size in kB.
int run(const std::vector<std::string>& argv, const std::string& dir, long& max_rss) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
    max_rss = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The floor: the lines file drawn on 5160 sheets at one size, the label's
// lines from its cell's margins down.
int floor_program(const char* lines_path, const char* pdf_path) {
    const Stock& stock = *find_stock("5160");
    std::ifstream in(lines_path, std::ios::binary);
    std::vector<std::vector<std::string>> labels(1);
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            labels.emplace_back();
        else
            labels.back().push_back(line);
    }
    if (labels.back().empty()) labels.pop_back();

    // Uncompressed, as qlprint writes its PDF.
    setenv("CAIRO_DEBUG_PDF", "1", 1);
    cairo_surface_t* surface =
        cairo_pdf_surface_create(pdf_path, stock.page_width, stock.page_height);
    cairo_t* cr = cairo_create(surface);
    // cairo's own font lookup, through fontconfig, once.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    const double size = 12;
    cairo_set_font_size(cr, size);
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    const int per_sheet = labels_per_sheet(stock);
    std::vector<cairo_glyph_t> glyphs;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const int index = static_cast<int>(k) % per_sheet;
        if (k > 0 && index == 0) cairo_show_page(cr);
        const Cell cell = cell_of(stock, index);
        double baseline = cell.y + 4.5 + size;
        for (const std::string& line : labels[k]) {
            cairo_glyph_t* found = nullptr;
            int count = 0;
            cairo_scaled_font_text_to_glyphs(font, cell.x + 18, baseline, line.data(),
                                             static_cast<int>(line.size()), &found, &count, nullptr,
                                             nullptr, nullptr);
            cairo_show_glyphs(cr, found, count);
            cairo_glyph_free(found);
            baseline += size * 1.17;
        }
    }
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool good = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return good ? 0 : 1;
}

std::map<int, double> floor_seconds; // by the addresses' count, per run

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

void BM_CairoFloor(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Files& made = files(count);
    long rss = 0;
    const double seconds = mean_seconds(
        state, {"/proc/self/exe", "--floor", made.lines, made.dir + "/floor.pdf"}, made.dir, rss);
    if (seconds < 0) {
        state.SkipWithError("the floor failed");
        return;
    }
    floor_seconds[count] = seconds;
    state.counters["addresses"] = count;
    state.counters["peak_MB"] = static_cast<double>(rss) / 1024;
}

void BM_QlprintMerge(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Files& made = files(count);
    long rss = 0;
    const double seconds =
        mean_seconds(state, {QLPRINT_BIN, "--merge", made.csv, "+st", "5160"}, made.dir, rss);
    if (seconds < 0) {
        state.SkipWithError("qlprint failed");
        return;
    }
    state.counters["addresses"] = count;
    state.counters["peak_MB"] = static_cast<double>(rss) / 1024;
    if (floor_seconds.count(count)) state.counters["x_floor"] = seconds / floor_seconds[count];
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
    qlprint_peer_seconds =
        mean_seconds(state, {QLPRINT_BIN, "--merge", made.csv, "+st", "5160"}, made.dir, rss);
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
BENCHMARK(BM_QlprintMerge)
    ->Arg(10000)
    ->Arg(32767)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--floor") return floor_program(argv[2], argv[3]);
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
    // The ratio to the floor, from the best of five rounds that run the
    // two in turn, so a busy moment of the machine does not fall on one
    // side alone.
    for (const int count : {10000, 32767}) {
        const Files& made = files(count);
        double floor_best = 1e9, qlprint_best = 1e9;
        long floor_rss = 0, qlprint_rss = 0;
        for (int round = 0; round < 5; ++round) {
            const double a =
                timed_run({"/proc/self/exe", "--floor", made.lines, made.dir + "/floor.pdf"},
                          made.dir, floor_rss);
            const double b =
                timed_run({QLPRINT_BIN, "--merge", made.csv, "+st", "5160"}, made.dir, qlprint_rss);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "%s failed\n", a < 0 ? "the floor" : "qlprint");
                return 1;
            }
            floor_best = std::min(floor_best, a);
            qlprint_best = std::min(qlprint_best, b);
        }
        std::printf("%d distinct addresses on 5160, best of 5: floor %.0f ms (%.1f MB), qlprint "
                    "%.0f ms (%.1f MB), %.2f times the floor (at most 1.5, under 40 MB)\n",
                    count, floor_best * 1e3, static_cast<double>(floor_rss) / 1024,
                    qlprint_best * 1e3, static_cast<double>(qlprint_rss) / 1024,
                    qlprint_best / floor_best);
    }
    for (const int count : {peer_count, 10000, 32767}) {
        long rss = 0;
        run({"/bin/rm", "-rf", files(count).dir}, "/", rss);
    }
}
