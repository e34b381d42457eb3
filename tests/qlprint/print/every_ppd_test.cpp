// Every model the label printers' drivers ship, every size each names as
// the one loaded, and no stock chosen: the PPD read as qlprint reads it,
// the stock the size is, the label's box inside the printable area, a
// typical address fitted with made-up metrics, and the media the queue is
// told. Each pair prints on the loaded size's own name, or a size of the
// queue's own cut from the loaded roll at its width, or is refused with a
// reason; never wider than the head. Plain data in-process: the print
// server tests send a spread of them through the drivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <unistd.h>

#include "qlprint/diagnostics.h"
#include "qlprint/layout/label_box.h"
#include "qlprint/layout/layout.h"
#include "qlprint/print/media_stock.h"
#include "qlprint/print/ppd_media.h"
#include "qlprint/print/printer.h"
#include "qlprint/print/queue_job.h"
#include "qlprint/settings/options.h"
#include "qlprint/stock/template_database.h"
#include "qlprint/text.h"
#include "tests/qlprint/qlprint_helpers.h"
#include "tests/support/files.h"

namespace {

struct Model {
    std::string ppd, name;
};

// The PPDs a driver program makes, written into dir (each named for its
// file), with its models' names: its list, then every PPD made at once,
// as each takes the driver a fifth of a second to unpack.
std::vector<Model> driver_ppds(const std::string& driver, const ScratchDir& dir) {
    std::vector<Model> models;
    const std::string script =
        "'" + driver +
        "' list > list && awk -F'\"' '{print $2}' list | while read -r uri; do "
        "'" +
        driver + "' cat \"$uri\" > \"${uri##*/}\" & done; wait";
    if (run_program({"/bin/sh", "-c", script}, dir.path, "", 60).status != 0) return models;
    for (const std::string& line : lines_of(read_file(dir.file("list")))) {
        // "dymo:0/cups/model/lw450.ppd" en "DYMO" "DYMO LabelWriter 450" "..."
        std::vector<std::string> fields;
        for (std::size_t at = line.find('"'); at != std::string::npos;) {
            const std::size_t end = line.find('"', at + 1);
            if (end == std::string::npos) break;
            fields.push_back(line.substr(at + 1, end - at - 1));
            at = line.find('"', end + 1);
        }
        if (fields.size() < 3) continue;
        models.push_back({dir.file(fields[0].substr(fields[0].rfind('/') + 1)), fields[2]});
    }
    return models;
}

// Made-up metrics: each character half the size wide, lines 1.2 apart.
Measure typical_metrics() {
    return {[](const std::string& text, double size) {
                return 0.5 * size * static_cast<double>(character_count(text));
            },
            [](double size) {
                return LineBox{1.2 * size, 0.9 * size};
            }};
}

// What became of one loaded size.
struct Outcome {
    std::string media;     // the name the job went by; empty when refused
    std::string refused;   // why not
    std::string stock;     // what it was printed as
    bool kind_kept = true; // a stock known is of the size's kind: a roll is no die-cut label
};

Outcome print_on(const Queue& queue, const Options& options,
                 const std::vector<const Stock*>& stocks, const SettingsEnvironment& environment) {
    Outcome outcome;
    try {
        // An office printer's queue prints qlabels' own 4 x 1 in page.
        Settings settings;
        settings.stock = is_roll_queue(queue) ? stock_loaded(queue, *default_media(queue),
                                                             options.page_width, stocks)
                                              : default_stock();
        outcome.stock = settings.stock.name;
        // A stock made of the size (its source the queue) may carry a
        // roll's lines along it as a label; one known never.
        if (is_roll_queue(queue) && settings.stock.source.rfind("the queue ", 0) != 0)
            outcome.kind_kept = is_continuous(settings.stock) == default_media(queue)->continuous;
        if (!settings.stock.refused.empty()) throw Failure{settings.stock.refused};
        Reports reports;
        LabelBox box = label_box(options, settings.stock, reports);
        keep_printable(box, queue, settings.stock);
        Job job;
        job.labels = {{{"Jane Doe", "123 Main Street", "Springfield, IL 62704"}, 1, 0, ""}};
        const Placement placement = place_labels(job, box, std::nullopt, typical_metrics());
        Rendered rendered;
        double widest = 0;
        for (const std::string& line : job.labels[0].lines)
            widest = std::max(widest, typical_metrics().width(line, placement.size));
        rendered.text = {placement.x, placement.top, placement.x + widest,
                         placement.top + 3 * placement.line_height, false};
        PageSize page = page_size(box, settings.stock);
        if (is_continuous(settings.stock)) {
            page.height = label_length(placement, job.labels[0], box, settings.stock);
            rendered.lengths = {page.height};
        }
        rendered.room_below = page.height - rendered.text.bottom;
        const MediaChoice choice =
            choose_media(queue, page, settings, rendered, environment, reports);
        outcome.media = choice.name;
        outcome.refused = choice.problem;
        // What the queue is told never leaves text where it prints nothing.
        for (const std::string& line : reports.lines)
            if (line.find("prints nothing") != std::string::npos) outcome.refused = "BAD " + line;
    } catch (const Failure& failure) {
        outcome.refused = failure.message;
    }
    return outcome;
}

TEST(QlprintEveryPpd, EverySizeLoadedPrintsOnItselfOrIsRefusedWithAReason) {
    ScratchDir dir;
    std::vector<Model> models;
    for (const char* driver : {"/usr/lib/cups/driver/dymo", "/usr/lib/cups/driver/ptouch"}) {
        if (access(driver, X_OK) != 0)
            GTEST_SKIP() << "not installed: " << driver
                         << " (Debian printer-driver-dymo, printer-driver-ptouch)";
        for (const Model& model : driver_ppds(driver, dir))
            models.push_back(model);
    }
    ASSERT_GE(models.size(), 58u);
    const std::string config = dir.file(".config"), cache = dir.file(".cache");
    SettingsEnvironment environment;
    environment.xdg_data_dirs = "/usr/share";
    environment.xdg_config_home = config.c_str();
    environment.xdg_cache_home = cache.c_str();
    environment.home = dir.path.c_str();
    const Database database = load_database(stock_places(environment));
    const std::vector<const Stock*> stocks = known_stocks({}, &database);
    const Options options =
        parse_options({"name.fil", "+fo", "+pl", "1i", "+lm", ".5i", "-tm", "-bm"});

    int pairs = 0;
    std::ostringstream table;
    for (const Model& model : models) {
        Queue queue;
        queue.name = "q";
        queue.model = model.name;
        ASSERT_TRUE(read_ppd_media(model.ppd, queue)) << model.name;
        // A driver that lists only office sheets (a tape printer's PPD of
        // Letter and A4) is taken as an office printer's.
        const bool office = !is_roll_queue(queue);
        int own = 0, cut = 0;
        std::map<std::string, int> refusals;
        for (const QueueMedia& loaded : queue.media) {
            SCOPED_TRACE(model.name + " loaded with " + media_text(loaded));
            ++pairs;
            queue.default_media = loaded.name;
            const Outcome outcome = print_on(queue, options, stocks, environment);
            if (!outcome.refused.empty()) {
                EXPECT_EQ(outcome.refused.find("BAD "), std::string::npos) << outcome.refused;
                EXPECT_TRUE(outcome.media.empty());
                ++refusals[loaded.name + ": " + outcome.refused];
                continue;
            }
            EXPECT_FALSE(wider_than_head(queue, loaded)) << outcome.media;
            EXPECT_TRUE(outcome.kind_kept) << outcome.stock;
            if (outcome.media == loaded.name) {
                ++own;
                continue;
            }
            // Else a size of the queue's own from the loaded roll, at its
            // width: "Custom.WxL" with W the roll's.
            ASSERT_TRUE(loaded.continuous) << outcome.media << " on " << outcome.stock;
            ASSERT_EQ(outcome.media.rfind("Custom.", 0), 0u) << outcome.media;
            double width = 0, length = 0;
            char unit[8] = "";
            ASSERT_EQ(
                std::sscanf(outcome.media.c_str(), "Custom.%lfx%lf%7s", &width, &length, unit), 3)
                << outcome.media;
            const double scale = std::string(unit) == "mm" ? 72 / 25.4 : 72;
            EXPECT_NEAR(width * scale, loaded.width, media_slack) << outcome.media;
            ++cut;
        }
        table << model.name << (office ? " (office sizes only)" : "") << ": " << queue.media.size()
              << " sizes, " << own << " on the size loaded, " << cut << " cut from the roll";
        for (const auto& [why, count] : refusals)
            table << ", " << count << " refused (" << why << ")";
        table << "\n";
    }
    EXPECT_EQ(pairs, 1268);
    if (std::getenv("QLPRINT_PPD_TABLE")) std::fputs(table.str().c_str(), stdout);
}

} // namespace
