#include "qlprint/run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unistd.h>

#include "qlprint/diagnostics.h"
#include "qlprint/files.h"
#include "qlprint/input/job_file.h"
#include "qlprint/input/merge_source.h"
#include "qlprint/layout/layout.h"
#include "qlprint/length.h"
#include "qlprint/print/cups_queue.h"
#include "qlprint/print/printer.h"
#include "qlprint/print/queue_media.h"
#include "qlprint/render/outline.h"
#include "qlprint/render/render.h"
#include "qlprint/settings/options.h"
#include "qlprint/stock/stock.h"
#include "qlprint/stock/stock_list.h"
#include "qlprint/stock/template_database.h"
#include "qlprint/wait.h"
#include "version.h"

const char* const qlprint_help =
    "usage: qlprint JOB-FILE [OPTION...]\n"
    "       qlprint --merge FILE [MERGE-OPTION...] [OPTION...]\n"
    "       qlprint --list-stock [WORD...] | --printers | --calibrate [STOCK]\n"
    "       qlprint --help | --version\n"
    "Prints the label job file, or one label per address of a CSV or vCard file\n"
    "(- for standard input), one label a page of a PDF (labels.pdf), and sends it\n"
    "to the printer when one is named.\n"
    "\n"
    "Options:\n"
    "  +fo FONT        the font, every word up to the next option (default Sans);\n"
    "                  a size that runs a label over its edges prints nothing\n"
    "  +pl LENGTH      page length (default 1i)\n"
    "  +pw LENGTH      page width (default 4i)\n"
    "  +lm LENGTH      left and right margin (default .25i)\n"
    "  -tm             no top margin\n"
    "  -bm             no bottom margin\n"
    "  +st STOCK       the label stock, by name (\"Avery 5160\", avery-5160, 5160;\n"
    "                  see --list-stock; default roll-4x1); on a\n"
    "                  sheet the cell, with .25i and 1/16i margins, replaces +pl,\n"
    "                  +pw, +lm, -tm and -bm\n"
    "  +sl N           start at label N of the first sheet\n"
    "  +xo LENGTH      move everything right (negative: left); bare number: inches\n"
    "  +yo LENGTH      move everything down (negative: up); bare number: inches\n"
    "  +va WHERE       the text block at the top, centre or bottom of the label\n"
    "                  (default top on the roll, centre on sheets)\n"
    "  +pv FILE.png    also write the first page as a PNG with the outlines\n"
    "  +cp N           print each label (each address) N times in a row\n"
    "  --home-country NAME  leave a merged address's country line off if it is NAME\n"
    "  --min-size POINTS    the least size of a merged label (default 6)\n"
    "  --list-stock [WORD...]  list the stock known (built-in, your own and the\n"
    "                  label template database), those with every word given\n"
    "                  (with a printer named, or a default queue, those it can print\n"
    "                  are marked)\n"
    "  --printers      the print queues, their media and the stocks that fit each\n"
    "  --calibrate [STOCK]  write calibrate.pdf: outlines, crosses and rulers\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "LENGTH: a number with i (inches), c (cm), m (mm) or p (points); bare: inches.\n"
    "\n"
    "Merge options (each merged label gets the largest size up to that of a typical\n"
    "address that fits it, never below --min-size):\n"
    "  --merge-format csv|vcard  the file's format (default: by its content)\n"
    "  --merge-type home|work    only addresses of that type\n"
    "  --encoding NAME           the file's encoding (default: by its byte order\n"
    "                            mark, else UTF-8)\n"
    "  --fields LIST             CSV columns, by header name or number: ';' between\n"
    "                            lines, ',' between columns on a line\n"
    "A label that would leave the paper (after the offsets) prints nothing.\n"
    "\n"
    "Environment:\n"
    "  QLPRINT_PDF     where the PDF goes (default labels.pdf, calibrate.pdf)\n"
    "  LPDEST          the printer to send the PDF to with lp; its queue's media\n"
    "                  are asked for, the page sent as the size it has (refused when\n"
    "                  it has none), and with no stock chosen a roll printer prints\n"
    "                  on the roll it has loaded; a continuous roll is cut to each\n"
    "                  label's length, a job for each run of labels of one length\n"
    "  PRINTER         the printer, when LPDEST is not set (lp names none)\n"
    "  QLPRINT_WAIT    when to wait for Enter: messages (default), errors, never\n"
    "  QLPRINT_STOCK   the stock, as +st\n"
    "  QLPRINT_START   the start label, as +sl\n"
    "  QLPRINT_OFFSET  the offsets \"X Y\", as +xo and +yo\n"
    "  QLPRINT_VALIGN  the text block's place, as +va\n"
    "  QLPRINT_PREVIEW the preview PNG, as +pv\n"
    "  QLPRINT_HOME_COUNTRY, QLPRINT_MIN_SIZE  as --home-country, --min-size\n"
    "  XDG_CONFIG_HOME where the configuration file is (default ~/.config), and\n"
    "                  your own templates (libglabels/templates)\n"
    "  XDG_DATA_DIRS   where the template database is (libglabels-3.0/templates)\n"
    "  XDG_CACHE_HOME  where its index is kept (default ~/.cache)\n"
    "\n"
    "Configuration file: $XDG_CONFIG_HOME/qlprint/qlprint.conf (stock, start,\n"
    "  offset, valign, preview, home-country, min-size and [stock NAME] sections);\n"
    "  options come first, then the environment, then the file. A start or offset\n"
    "  of a weaker source that does not fit the stock a stronger one chose is\n"
    "  dropped with a note.\n"
    "\n"
    "Exit status: 0 printed, 1 the printer refused the PDF, 2 nothing printed.\n"
    "See qlprint(1).\n";

namespace {

// Says which labels are blank: printed, as asked, but likely a slip.
void report_blank_labels(const Job& job, Reports& reports) {
    int blank = 0;
    std::size_t first = 0;
    for (std::size_t k = 0; k < job.labels.size(); ++k) {
        bool empty = true;
        for (const std::string& line : job.labels[k].lines)
            empty = empty && line.empty();
        if (empty && blank++ == 0) first = k;
    }
    if (blank == 1)
        notice(reports, "label " + std::to_string(first + 1) + " is blank; printed as it is");
    else if (blank > 1)
        notice(reports, std::to_string(blank) + " labels are blank, the first label " +
                            std::to_string(first + 1) + "; printed as they are");
}

// The merge file's records as labels, each named for messages.
Job read_merge(const Options& options, const Settings& settings, Reports& reports) {
    const MergeChoice choice{options.merge_format, options.merge_type, options.encoding,
                             options.fields, settings.home_country};
    check_merge_choice(choice);
    const std::string name = options.job_file == "-" ? "standard input" : options.job_file;
    const std::vector<MergeRecord> records =
        parse_merge(read_merge_bytes(options.job_file, STDIN_FILENO), choice, name, reports);
    Job job;
    job.labels.reserve(records.size());
    for (const MergeRecord& record : records) {
        Label label;
        label.lines = record.lines;
        label.first_line = record.line;
        label.source = record_name(record);
        job.labels.push_back(std::move(label));
    }
    return job;
}

// Fails when an output would replace one of the run's inputs.
void check_outputs(const std::string& pdf_path, const std::string& pdf_source,
                   const Settings& settings, const std::string& job_file,
                   const std::string& config) {
    struct Output {
        const std::string& path;
        std::string source;
    };
    const Output outputs[] = {{pdf_path, pdf_source}, {settings.preview, "the preview"}};
    for (const Output& output : outputs) {
        if (output.path.empty()) continue;
        const char* what = job_file != "-" && same_file(output.path, job_file) ? "the job file"
                           : !config.empty() && same_file(output.path, config)
                               ? "the configuration file"
                               : nullptr;
        if (what)
            fail(output.source + ": \"" + output.path + "\" is " + what +
                 "; it would be overwritten, nothing printed");
    }
    if (!settings.preview.empty() && same_file(settings.preview, pdf_path))
        fail("the preview: \"" + settings.preview + "\" is the PDF itself; nothing printed");
}

// A setting's offset for a message: "+yo \"20\" moves it 20.00 in down
// (a number without a unit is read as inches)".
std::string offset_said(const Settings& settings, int axis) {
    const std::optional<Given>& given =
        axis == 0 ? settings.x_offset_given : settings.y_offset_given;
    if (!given) return "";
    const double offset = axis == 0 ? settings.x_offset : settings.y_offset;
    const char* way = axis == 0 ? (offset < 0 ? "left" : "right") : (offset < 0 ? "up" : "down");
    return given->source + " \"" + given->text + "\" moves it " + inches_text(std::abs(offset)) +
           " " + way +
           (has_no_unit(given->text) ? " (a number without a unit is read as inches)" : "");
}

// Fails, naming the first label and how far it would leave its page,
// unless every label the job uses is on the paper. An offset of a weaker
// source than the stock that puts one off is dropped instead.
void check_paper(Settings& settings, const Options& options, int labels) {
    Reports unused;
    const LabelBox cell = label_box(options, settings.stock, unused);
    for (;;) {
        const OffPage off = off_page(settings, cell, labels);
        if (off.label < 0) return;
        const std::string where =
            "label " + std::to_string(off.label + 1) +
            (is_sheet(settings.stock)
                 ? " (cell " + std::to_string(off.cell + 1) + " of " + settings.stock.name + ")"
                 : " (its room inside the margins)");
        const std::string said = where + " would be " + inches_text(off.by) + " off the " +
                                 (is_sheet(settings.stock) ? "sheet" : "page") + " at the " +
                                 off.side;
        if (drop_offset(settings, off.axis, said)) continue;
        const std::string offset = offset_said(settings, off.axis);
        fail(said + (offset.empty() ? "" : ": " + offset) + "; nothing printed");
    }
}

struct Outcome {
    int status = status_printed;
    Told told;
};

// Every stock a queue's media is matched against: the built-in, the
// user's own, then the database's.
std::vector<const Stock*> known_stocks(const std::vector<Stock>& own, const Database* database) {
    std::vector<const Stock*> stocks;
    for (const Stock& stock : stock_catalogue())
        stocks.push_back(&stock);
    for (const Stock& stock : own)
        stocks.push_back(&stock);
    if (database)
        for (const Stock& stock : database->stocks)
            stocks.push_back(&stock);
    return stocks;
}

// --printers: each queue, its model, its media (the default marked) and
// the stocks that fit each size.
std::string printers_text(const std::vector<const Stock*>& stocks) {
    const QueueList list = list_queues();
    if (!list.problem.empty()) return list.problem + "; no print queues to list\n";
    if (list.names.empty()) return "The print server has no queues (lpadmin adds one).\n";
    std::string text;
    for (const std::string& name : list.names) {
        const Queue queue = read_queue(name);
        text += name + (name == list.default_name ? " (the default)" : "") +
                (queue.model.empty() ? "" : ": " + queue.model) + "\n";
        if (!queue.problem.empty()) text += "  " + queue.problem + "\n";
        if (queue.problem.empty() && queue.media.empty()) text += "  lists no media\n";
        for (const QueueMedia& media : queue.media) {
            const std::vector<std::string> names = stocks_for_media(media, stocks);
            std::string fitting;
            for (const std::string& stock : names)
                fitting += (fitting.empty() ? "" : ", ") + stock;
            text += std::string(media.name == queue.default_media ? "* " : "  ") +
                    media_text(media) + (fitting.empty() ? "" : ": " + fitting) + "\n";
        }
    }
    return text + "* the media loaded or chosen by default; print on another with +st STOCK.\n";
}

// --list-stock's last lines: the stocks the printer named (or the default
// queue) can print; nothing where no print server answers.
std::string queue_fits(const Environment& environment, const Settings& settings,
                       const Database& database) {
    auto destination = print_destination(environment.lpdest, environment.printer);
    if (!destination) {
        const QueueList list = list_queues();
        if (list.default_name.empty()) return "";
        destination = list.default_name;
    }
    const Queue queue = read_queue(*destination);
    if (!queue.problem.empty() || queue.media.empty()) return "";
    std::vector<std::string> names;
    for (const QueueMedia& media : queue.media)
        for (const std::string& name :
             stocks_for_media(media, known_stocks(settings.own_stock, &database)))
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    std::string text =
        "\"" + queue.name + "\" can print " +
        (names.empty() ? std::string("none of them") : std::to_string(names.size()) + ": ");
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    return text + " (qlprint --printers for its sizes).\n";
}

// With no stock chosen anywhere, a roll printer prints on the roll it has
// loaded: the settings made anew with that stock as the weakest choice.
void take_loaded_roll(const Queue& queue, Options& options, Settings& settings,
                      const Environment& environment, Reports& reports) {
    if (settings.stock_rank != by_default) return;
    const Stock* stock = loaded_stock(queue, known_stocks(settings.own_stock, nullptr));
    std::optional<Database> database;
    if (!stock && default_media(queue) && is_roll_queue(queue)) {
        database = load_database(stock_places(environment.settings));
        stock = loaded_stock(queue, known_stocks(settings.own_stock, &*database));
    }
    if (!stock) return;
    GivenSettings command = options.settings;
    command.stock = Given{stock->name, "the queue " + queue.name, by_default};
    settings = resolve_settings(command, environment.settings);
    notice(reports, "printed on " + stock->name + ", the roll \"" + queue.name + "\" has loaded (" +
                        media_text(*default_media(queue)) +
                        "); +st or QLPRINT_STOCK chooses another");
}

// The media the queue is told: its own size for the page, else (a queue
// that lists none, or takes sizes of its own) the page's size by name.
// Fails, naming what the queue has, when it has no such size.
//
// A continuous roll's labels are each as long as their lines, and a job
// has one media: where the queue takes sizes of its own, each run of
// labels of one length is a job of its own on a size of that length
// (the PDF's pages first to last), so the printer cuts every label where
// it ends. Most jobs are one run: a job's labels of as many lines are as
// long.
struct MediaRun {
    std::string name;
    int first = 0, last = 0; // the PDF's pages, from 1
};
struct MediaChoice {
    std::string name;
    std::vector<MediaRun> runs; // several jobs in place of one
    std::string problem;
};
MediaChoice choose_media(const Queue& queue, const PageSize& page, const Settings& settings,
                         const Rendered& rendered, const Environment& environment,
                         Reports& reports) {
    if (queue.media.empty()) return {media_name(page.width, page.height), {}, ""};
    const bool continuous = is_continuous(settings.stock);
    const StockPage size =
        continuous ? stock_page(settings.stock) : StockPage{page.width, page.height};
    const MediaMatch match = match_media(queue, size.width, size.height);
    MediaChoice choice;
    if (continuous && !rendered.lengths.empty() &&
        std::all_of(rendered.lengths.begin(), rendered.lengths.end(),
                    [&](double length) { return takes_custom_size(queue, size.width, length); })) {
        for (std::size_t i = 0; i < rendered.lengths.size(); ++i) {
            const std::string name = custom_media_name(size.width, rendered.lengths[i]);
            const int number = static_cast<int>(i) + 1;
            if (!choice.runs.empty() && choice.runs.back().name == name)
                choice.runs.back().last = number;
            else
                choice.runs.push_back({name, number, number});
        }
        choice.name = choice.runs.front().name;
        if (choice.runs.size() == 1) choice.runs.clear();
    } else if (!match.media) {
        if (size.height > 0 && takes_custom_size(queue, size.width, size.height))
            return {media_name(page.width, page.height), {}, ""};
        const Database database = load_database(stock_places(environment.settings));
        return {"",
                {},
                missing_media_text(queue, settings.stock, size,
                                   known_stocks(settings.own_stock, &database))};
    } else {
        choice.name = match.media->name;
    }
    if (match.media) {
        // On a continuous roll each page is its label's length: the room
        // below the text is the least of any page.
        const TextBox& text = rendered.text;
        double height = page.height;
        if (continuous) height = text.bottom + rendered.room_below;
        const std::string outside =
            unprintable_text(*match.media, match.turned, text, page.width, height);
        if (!outside.empty()) report(reports, "on \"" + queue.name + "\": " + outside);
    }
    return choice;
}

// Sends the PDF as the choice says: one lp job, or one a run of labels of
// a length. Empty when every job was taken, else what went wrong and,
// where some were, which labels were sent.
std::string send_jobs(const std::string& destination, const MediaChoice& media,
                      const std::string& pdf_path) {
    if (media.runs.empty()) return run_print_command(lp_command(destination, media.name, pdf_path));
    for (std::size_t k = 0; k < media.runs.size(); ++k) {
        const MediaRun& run = media.runs[k];
        const std::string problem =
            run_print_command(lp_command(destination, run.name, pdf_path, run.first, run.last));
        if (problem.empty()) continue;
        auto labels = [](int first, int last) {
            return first == last
                       ? "label " + std::to_string(first)
                       : "labels " + std::to_string(first) + " to " + std::to_string(last);
        };
        auto were = [](int first, int last) { return first == last ? " was" : " were"; };
        const int sent = run.first - 1, total = media.runs.back().last;
        const std::string job = "job " + std::to_string(k + 1) + " of " +
                                std::to_string(media.runs.size()) + " (" +
                                labels(run.first, run.last) + ", " + run.name + ")";
        if (k == 0) return problem + "; " + job + ", nothing was sent";
        return problem + "; " + job + ": " + labels(1, sent) + were(1, sent) + " sent, " +
               labels(run.first, total) + were(run.first, total) + " not";
    }
    return "";
}

Outcome print_job(const std::vector<std::string>& args, const Environment& environment,
                  std::FILE* err) {
    Outcome outcome;
    Reports reports;
    Options options;
    std::string pdf_path;
    std::optional<Queue> queue;
    MediaChoice media;
    try {
        if (!args.empty() && (args[0] == help_word || args[0] == version_word)) {
            if (args.size() > 1) fail(args[0] + " takes no arguments");
            if (args[0] == help_word)
                std::fputs(qlprint_help, environment.out);
            else
                std::fprintf(environment.out, "qlprint %s\n", qlabels_version);
            return outcome;
        }
        if (!args.empty() && args[0] == list_stock_word) {
            const Settings settings = resolve_settings({}, environment.settings);
            const TemplatePlaces places = stock_places(environment.settings);
            const Database database = load_database(places);
            const std::vector<std::string> words(args.begin() + 1, args.end());
            std::string table = stock_list(settings.own_stock, database, places.folders, words);
            const std::string fits = queue_fits(environment, settings, database);
            std::fputs((table + fits).c_str(), environment.out);
            print_reports({database.notes, static_cast<int>(database.notes.size())}, err);
            outcome.told.anything = !database.notes.empty();
            return outcome;
        }
        if (!args.empty() && args[0] == printers_word) {
            if (args.size() > 1) fail(std::string(printers_word) + " takes no arguments");
            const Settings settings = resolve_settings({}, environment.settings);
            const Database database = load_database(stock_places(environment.settings));
            std::fputs(printers_text(known_stocks(settings.own_stock, &database)).c_str(),
                       environment.out);
            return outcome;
        }
        if (!args.empty() && args[0] == calibrate_word) {
            if (args.size() > 2) fail(std::string(calibrate_word) + " takes one stock at most");
            GivenSettings command;
            if (args.size() == 2) command.stock = Given{args[1], calibrate_word};
            const Settings settings = resolve_settings(command, environment.settings);
            const bool named = environment.pdf_path && *environment.pdf_path;
            const std::string path = named ? environment.pdf_path : default_calibration_path;
            const std::string config = config_path(environment.settings);
            if (!config.empty() && same_file(path, config))
                fail(std::string(named ? "QLPRINT_PDF" : "the calibration page") + ": \"" + path +
                     "\" is the configuration file; it would be overwritten");
            write_calibration(settings, path);
            std::vector<std::string> said = settings.notes;
            said.insert(said.end(), settings.dropped.begin(), settings.dropped.end());
            print_reports({said, static_cast<int>(said.size())}, err);
            outcome.told.anything = !said.empty();
            return outcome;
        }
        options = parse_options(args);
        Settings settings = resolve_settings(options.settings, environment.settings);
        const auto destination = print_destination(environment.lpdest, environment.printer);
        if (destination) {
            queue = read_queue(*destination);
            if (queue->problem.empty())
                take_loaded_roll(*queue, options, settings, environment, reports);
        }
        Reports said_later; // what render_labels says again
        const LabelBox cell = label_box(options, settings.stock, said_later); // no room fails early
        choose_font(options.font); // a bad size fails before the job is read
        Job job = options.merge ? read_merge(options, settings, reports)
                                : read_job_file(options.job_file, reports);
        if (job.labels.empty()) fail(options.job_file + ": no labels in it; nothing printed");
        if (!options.merge) report_blank_labels(job, reports);
        repeat_labels(job, options.copies);
        const bool pdf_named = environment.pdf_path && *environment.pdf_path;
        pdf_path = pdf_named ? environment.pdf_path : default_pdf_path;
        check_outputs(pdf_path, pdf_named ? "QLPRINT_PDF" : "the PDF", settings, options.job_file,
                      config_path(environment.settings));
        check_paper(settings, options, static_cast<int>(job.labels.size()));
        for (const std::string& line : settings.notes)
            notice(reports, line);
        for (const std::string& line : settings.dropped)
            notice(reports, line);
        const Rendered rendered = render_labels(job, options, settings, pdf_path, reports);
        // The printer is given the PDF's own page.
        const PageSize page = page_size(cell, settings.stock);
        if (queue && queue->problem.empty())
            media = choose_media(*queue, page, settings, rendered, environment, reports);
        else
            media.name = media_name(page.width, page.height);
    } catch (const Failure& failure) {
        // The one line; reports about a job that is not printed are moot.
        std::fprintf(err, "qlprint: %s\n", one_line(failure.message).c_str());
        return {status_failed, {true, true}};
    } catch (const std::exception& error) {
        std::fprintf(err, "qlprint: %s\n", one_line(error.what()).c_str());
        return {status_failed, {true, true}};
    }
    print_reports(reports, err);
    outcome.told.anything = !reports.lines.empty();
    outcome.told.errors = static_cast<int>(reports.lines.size()) > reports.notices;

    const auto destination = print_destination(environment.lpdest, environment.printer);
    if (!destination) return outcome;
    if (!media.problem.empty()) {
        std::fprintf(err, "qlprint: %s; nothing printed, the labels are in %s\n",
                     one_line(media.problem).c_str(), one_line(pdf_path).c_str());
        return {status_printer_failed, {true, true}};
    }
    const std::string problem = send_jobs(*destination, media, pdf_path);
    if (!problem.empty()) {
        std::fprintf(err, "qlprint: %s; the labels are in %s\n", one_line(problem).c_str(),
                     one_line(pdf_path).c_str());
        outcome = {status_printer_failed, {true, true}};
    }
    return outcome;
}

} // namespace

int run_qlprint(const std::vector<std::string>& args, const Environment& environment,
                std::FILE* err, int input_fd) {
    Told wait_note;
    if (!is_wait_mode(environment.wait)) {
        std::fprintf(err,
                     "qlprint: QLPRINT_WAIT: \"%s\" is not messages, errors or never; waiting as "
                     "for messages\n",
                     escaped(environment.wait).c_str());
        wait_note.anything = true;
    }
    Outcome outcome = print_job(args, environment, err);
    outcome.told.anything = outcome.told.anything || wait_note.anything;
    if (should_wait(wait_mode(environment.wait), outcome.told) && isatty(input_fd))
        wait_for_enter(input_fd, err);
    return outcome.status;
}

int run_qlprint(const std::vector<std::string>& args, const char* pdf_path_env, std::FILE* err) {
    Environment environment;
    environment.pdf_path = pdf_path_env;
    return print_job(args, environment, err).status;
}
