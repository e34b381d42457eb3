// Every template of the installed database, laid out in-process as plain
// data: each label of a sheet on its page, its text block inside its cell
// and its shape, every alias the template it names, every refused one
// with its reason. Then a spread of them (each file of the database, each
// shape, each outcome) printed by the real program and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <sched.h>
#include <set>
#include <thread>

#include "qlprint/diagnostics.h"
#include "qlprint/layout/layout.h"
#include "qlprint/stock/stock.h"
#include "qlprint/stock/stock_list.h"
#include "qlprint/stock/stock_names.h"
#include "qlprint/stock/template_database.h"
#include "tests/qlprint/label_outline.h"
#include "tests/qlprint/qlprint_helpers.h"
#include "tests/qlprint/system_templates.h"

namespace {

constexpr double slack = 0.01; // points: rounding in published figures and pdftotext's

// A font's metrics as plain numbers, near a sans serif's: what the layout
// decides from them is the same arithmetic as with the real font.
const Measure plain_measure{
    [](const std::string& text, double size) {
        double letters = 0;
        for (const char byte : text)
            letters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        return letters * 0.6 * size;
    },
    [](double size) {
        return LineBox{1.164 * size, 0.928 * size};
    },
};

const std::vector<std::string> address = {"Dr. Ann-Marie Llewellyn", "1234 Westbourne Avenue",
                                          "Springfield, OR 97477"};

// What became of a stock laid out in-process.
enum class Laid { printed, short_label, alias, refused };

struct Result {
    const Stock* stock = nullptr;
    std::string name; // as the list names it and +st takes it
    Laid laid = Laid::printed;
    std::string problem; // why it is wrong; empty when it is right
};

Outline outline_of(Shape shape) {
    switch (shape) {
    case Shape::round: return Outline::round;
    case Shape::ellipse: return Outline::ellipse;
    case Shape::cd: return Outline::cd;
    case Shape::rectangle:
    case Shape::continuous: break;
    }
    return Outline::rectangle;
}

// Lays out one label of lines in every cell of a sheet (the one label of
// a roll) with the program's default options; why any is misplaced, or
// empty. Fails as the program fails when no size fits.
std::string lay_out(const Stock& stock, const std::vector<std::string>& lines) {
    Settings settings;
    settings.stock = stock;
    settings.valign = has_own_cells(stock) ? VerticalAlign::centre : VerticalAlign::top;
    Reports reports;
    const LabelBox cell = label_box(Options{}, stock, reports);
    const int labels = has_own_cells(stock) ? labels_per_sheet(stock) : 1;
    const OffPage off = off_page(settings, cell, labels);
    if (off.label >= 0)
        return "cell " + std::to_string(off.cell + 1) + " is off the page at the " + off.side;
    Label label;
    label.lines = lines;
    const Job job{std::vector<Label>(static_cast<std::size_t>(labels), label)};
    const Placement placement =
        place_labels(job, cell, std::nullopt, plain_measure, settings.valign);
    double widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, plain_measure.width(line, placement.size));
    const int last = block_lines(label) - 1;
    PageSize page = page_size(cell, stock);
    if (is_continuous(stock)) page.height = label_length(placement, label, cell, stock);
    const LabelOutline outline{
        outline_of(stock.shape), stock.margin, stock.disc_radius, stock.hole_radius,
        stock.corner_radius,     page.width,   page.height};
    for (int n = 0; n < labels; ++n) {
        const LabelSpot spot = label_spot(settings, n);
        const double top = spot.y + baseline_of(placement, label, 0) - placement.ascent;
        const double bottom =
            spot.y + baseline_of(placement, label, last) - placement.ascent + placement.line_height;
        const Area text{spot.x + placement.x, top, spot.x + placement.x + widest, bottom};
        const Cell own =
            has_own_cells(stock) ? cell_of(stock, n) : Cell{0, 0, page.width, page.height};
        const std::string problem =
            misplaced(text, outline, {own.x, own.y, own.x + own.width, own.y + own.height});
        if (!problem.empty()) return "label " + std::to_string(n + 1) + ": " + problem;
    }
    return "";
}

// The stock of a name, as +st finds it.
const Stock* named(const std::string& name, const Database& database) {
    return match_stock(name, {}, [&]() -> const Database& { return database; }).stock;
}

bool same_geometry(const Stock& a, const Stock& b) {
    return same_grids(a, b) && a.page_width == b.page_width && a.page_height == b.page_height &&
           a.shape == b.shape && a.margin == b.margin && a.disc_radius == b.disc_radius &&
           a.hole_radius == b.hole_radius;
}

// Each stock the list shows, laid out, looked up or refused, in-process.
Result check(const Stock& listed, const Database& database) {
    Result result;
    result.name = listed.brand.empty() ? listed.part : listed.brand + " " + listed.part;
    const Stock* found = named(result.name, database);
    if (!found) {
        result.problem = "+st does not find it by its listed name";
        return result;
    }
    result.stock = found;
    if (found != &listed) {
        result.problem = "+st finds another stock by its listed name: " + found->name;
        return result;
    }
    if (!found->refused.empty()) {
        result.laid = Laid::refused;
        return result;
    }
    if (!found->alias_of.empty()) {
        result.laid = Laid::alias;
        const Stock* original = named(found->alias_of, database);
        if (!original)
            result.problem = "an alias of " + found->alias_of + ", which is not found";
        else if (!same_geometry(*found, *original))
            result.problem = "an alias of " + found->alias_of + " laid out otherwise";
        return result;
    }
    try {
        result.problem = lay_out(*found, address);
    } catch (const Failure& failure) {
        if (failure.message.find("even at 1.0 point") == std::string::npos) {
            result.problem = failure.message;
            return result;
        }
        // Too small for an address at the least size: one letter instead.
        result.laid = Laid::short_label;
        try {
            result.problem = lay_out(*found, {"L"});
        } catch (const Failure& letter) {
            result.problem = letter.message;
        }
    }
    return result;
}

const char* const laid_names[] = {"printed", "short", "alias", "refused"};

// The stocks the real program prints, looks up or refuses: per file of
// the database (and the built-in stock) the first of each outcome, and the
// first of each shape, of a mirrored one and of a short label. A handful
// a file, however large the database grows.
std::vector<const Result*> spread(const std::vector<Result>& results) {
    std::set<std::string> seen;
    std::vector<const Result*> chosen;
    for (const Result& result : results) {
        if (!result.stock) continue;
        const Stock& stock = *result.stock;
        const std::string kinds[] = {
            stock.source + "/" + laid_names[static_cast<int>(result.laid)],
            result.laid == Laid::printed ? "shape " + std::to_string(static_cast<int>(stock.shape))
                                         : "",
            result.laid == Laid::printed && stock.mirrored ? "mirrored" : "",
            result.laid == Laid::short_label ? "short" : "",
        };
        bool take = false;
        for (const std::string& kind : kinds)
            take = (!kind.empty() && seen.insert(kind).second) || take;
        if (take) chosen.push_back(&result);
    }
    return chosen;
}

// The cores this process may run on (taskset narrows them), which
// hardware_concurrency does not count: more workers than cores only crowd
// each run.
unsigned cores_to_run_on() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return std::thread::hardware_concurrency();
    return static_cast<unsigned>(CPU_COUNT(&cores));
}

// Every stock --list-stock names: printed (every label of a sheet inside
// its cell and shape, the cells on the page), too small for an address and
// printed with one letter, an alias with its template's layout, or refused
// with the reason the list gives. Then the spread through the program: a
// label printed inside its page, an alias found, a refusal with its reason.
TEST(QlprintTemplates, EveryInstalledTemplatePrintsOrIsRefused) {
    if (!have_system_templates()) GTEST_SKIP() << system_templates << " is not installed";
    const auto start = std::chrono::steady_clock::now();
    ScratchDir dir;
    const TemplatePlaces places = template_places("/usr/share", dir.file(".config").c_str(),
                                                  dir.file(".cache").c_str(), dir.path.c_str());
    const Database database = load_database(places);
    ASSERT_GT(database.files, 0);
    EXPECT_EQ(database.notes, std::vector<std::string>{});

    std::vector<const Stock*> listed;
    for (const Stock& stock : stock_catalogue())
        listed.push_back(&stock);
    for (const Stock& stock : database.stocks)
        listed.push_back(&stock);
    std::vector<Result> results(listed.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < listed.size();)
            results[i] = check(*listed[i], database);
    };
    std::vector<std::thread> pool;
    const unsigned workers = std::clamp(cores_to_run_on(), 1u, 8u);
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back(work);
    for (std::thread& worker : pool)
        worker.join();

    std::map<Laid, int> counts;
    for (const Result& result : results) {
        ++counts[result.laid];
        EXPECT_EQ(result.problem, "") << result.name;
    }
    const double in_process =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The program lists the same stocks (its table is the one made here),
    // and its run leaves the cache that the runs below share.
    const RunResult list =
        run_program({"/bin/sh", "-c", "exec \"$0\" --list-stock > list.txt", QLPRINT_BIN}, dir.path,
                    "", run_limit_seconds, system_data);
    ASSERT_EQ(list.status, 0) << list.err;
    const std::string table = stock_list({}, database, places.folders, {});
    EXPECT_EQ(read_file(dir.file("list.txt")).substr(0, table.size()), table);

    write_file(dir.file("name.fil"), label_job({address}));
    write_file(dir.file("short.fil"), label_job({{"L"}}));
    write_file(dir.file("empty.fil"), "");
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0700), 0);
    const std::vector<const Result*> chosen = spread(results);
    std::vector<RunResult> runs(chosen.size());
    std::vector<PdfText> texts(chosen.size());
    next = 0;
    auto print = [&] {
        for (std::size_t i; (i = next++) < chosen.size();) {
            const Result& result = *chosen[i];
            const char* job = result.laid == Laid::printed       ? "name.fil"
                              : result.laid == Laid::short_label ? "short.fil"
                                                                 : "empty.fil";
            const std::string pdf = "out/" + std::to_string(i) + ".pdf";
            runs[i] = run_qlprint_binary({job, "+st", result.name}, dir.path, pdf, system_data);
            if (runs[i].status == 0) texts[i] = pdf_text(dir.file(pdf));
        }
    };
    pool.clear();
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back(print);
    for (std::thread& worker : pool)
        worker.join();

    std::set<std::string> files;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const Result& result = *chosen[i];
        const RunResult& run = runs[i];
        SCOPED_TRACE(result.name + " (" + laid_names[static_cast<int>(result.laid)] + ")");
        files.insert(result.stock->source);
        EXPECT_EQ(run.signal, 0);
        EXPECT_FALSE(run.timed_out);
        if (result.laid == Laid::refused) {
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
            EXPECT_NE(run.err.find(result.stock->refused), std::string::npos) << run.err;
            EXPECT_FALSE(file_exists(dir.file("out/" + std::to_string(i) + ".pdf")));
            continue;
        }
        if (result.laid == Laid::alias) {
            // Found: an empty job gets as far as reading the job file.
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "qlprint: empty.fil: no labels in it; nothing printed\n");
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        // A layout a little over the page's edge is said, and printed.
        const std::string note = overhang_note(*result.stock);
        EXPECT_EQ(run.err, note.empty() ? "" : "qlprint: " + note + "\n");
        const PdfText& text = texts[i];
        if (text.pages.size() != 1) {
            ADD_FAILURE() << text.pages.size() << " pages";
            continue;
        }
        if (!result.stock->mirrored) {
            EXPECT_EQ(text.words.size(), result.laid == Laid::short_label ? 1u : 9u);
        }
        const PdfPageSize& page = text.pages[0];
        for (const PdfWord& word : text.words)
            EXPECT_TRUE(word.x_min >= -slack && word.y_min >= -slack &&
                        word.x_max <= page.width + slack && word.y_max <= page.height + slack)
                << word.text << " at " << word.x_min << "," << word.y_min << "-" << word.x_max
                << "," << word.y_max << " on a page " << page.width << " x " << page.height;
    }
    // Every file of the database (and the built-in stock) had one printed.
    EXPECT_EQ(files.size(), static_cast<std::size_t>(database.files) + 1);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("templates: %d printed (%d too small for the address, with one letter), %d "
                "aliases, %d refused, laid out in %.1f s; %zu of them through the program, "
                "%.1f s in all, %u workers\n",
                counts[Laid::printed] + counts[Laid::short_label], counts[Laid::short_label],
                counts[Laid::alias], counts[Laid::refused], in_process, chosen.size(), seconds,
                workers);
    RecordProperty("printed", counts[Laid::printed] + counts[Laid::short_label]);
    RecordProperty("aliases", counts[Laid::alias]);
    RecordProperty("too_small_for_the_address", counts[Laid::short_label]);
    RecordProperty("refused", counts[Laid::refused]);
    RecordProperty("through_the_program", static_cast<int>(chosen.size()));
    EXPECT_GT(counts[Laid::printed], 1000);
    EXPECT_GT(counts[Laid::alias], 500);
}

} // namespace
