#include "qlprint/run.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "qlprint/diagnostics.h"
#include "qlprint/files.h"
#include "qlprint/input/labels.h"
#include "qlprint/layout/label_box.h"
#include "qlprint/layout/layout.h"
#include "qlprint/print/cups_queue.h"
#include "qlprint/print/media_stock.h"
#include "qlprint/print/printer.h"
#include "qlprint/print/printer_list.h"
#include "qlprint/print/queue_job.h"
#include "qlprint/render/outline.h"
#include "qlprint/render/render.h"
#include "qlprint/settings/help.h"
#include "qlprint/settings/options.h"
#include "qlprint/show.h"
#include "qlprint/stock/stock_list.h"
#include "qlprint/stock/template_database.h"
#include "qlprint/wait.h"
#include "version.h"

namespace {

// Whether path is the file standard input reads, when it reads a file.
bool is_standard_input(const std::string& path) {
    struct stat input {
    }, output{};
    return fstat(STDIN_FILENO, &input) == 0 && stat(path.c_str(), &output) == 0 &&
           input.st_dev == output.st_dev && input.st_ino == output.st_ino;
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
        const bool piped = job_file == "-";
        const char* what = piped && is_standard_input(output.path)      ? "standard input"
                           : !piped && same_file(output.path, job_file) ? "the job file"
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

// The outputs are private when the job is: a regular file that only its
// owner may read.
void keep_private_as(const std::string& job_file) {
    struct stat status {};
    const int found =
        job_file == "-" ? fstat(STDIN_FILENO, &status) : stat(job_file.c_str(), &status);
    set_private_outputs(found == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) == 0);
}

// text on out, which fails when it cannot be written (a full disk).
void put_out(const std::string& text, std::FILE* out) {
    errno = 0;
    if ((std::fputs(text.c_str(), out) < 0 || std::fflush(out) != 0) || std::ferror(out))
        fail(std::string("standard output: ") + std::strerror(errno ? errno : EIO));
}

struct Outcome {
    int status = status_printed;
    Told told;
};

// Lines for the user that come with a listing or the calibration page.
Outcome told(const std::vector<std::string>& lines, std::FILE* err) {
    // The count equals the number of lines, which marks them all as notices, so told.errors stays
    // false.
    print_reports({lines, static_cast<int>(lines.size())}, err);
    return {status_printed, {!lines.empty(), false}};
}

// --list-stock [WORD...]: the table, then what the printer can print.
Outcome list_stock(const std::vector<std::string>& words, const Environment& environment,
                   std::FILE* err) {
    const Settings settings = resolve_settings({}, environment.settings);
    const TemplatePlaces places = stock_places(environment.settings);
    const Database database = load_database(places);
    const std::string table = stock_list(settings.own_stock, database, places.folders, words);
    const std::string fits = queue_fits(print_destination(environment.lpdest, environment.printer),
                                        settings.own_stock, database);
    put_out(table + fits, environment.out);
    return told(database.notes, err);
}

// --printers: the queues and the stocks that fit their media.
Outcome list_printers(const Environment& environment) {
    const Settings settings = resolve_settings({}, environment.settings);
    const Database database = load_database(stock_places(environment.settings));
    put_out(printers_text(known_stocks(settings.own_stock, &database)), environment.out);
    return {};
}

// --calibrate [STOCK]: the calibration page of the stock.
Outcome calibrate(const std::vector<std::string>& args, const Environment& environment,
                  std::FILE* err) {
    GivenSettings command;
    if (args.size() == 2) command.stock = Given{args[1], calibrate_word};
    const Settings settings =
        resolve_settings(command, environment.settings, {}, StockUse::outlines);
    const bool named = environment.pdf_path && *environment.pdf_path;
    const std::string path = named ? environment.pdf_path : default_calibration_path;
    const std::string config = config_path(environment.settings);
    if (!config.empty() && same_file(path, config))
        fail(std::string(named ? "QLPRINT_PDF" : "the calibration page") + ": \"" + path +
             "\" is the configuration file; it would be overwritten");
    write_calibration(settings, path);
    std::vector<std::string> said = settings.notes;
    said.insert(said.end(), settings.dropped.begin(), settings.dropped.end());
    return told(said, err);
}

bool run_mode_word(const std::string& word) {
    for (const char* mode :
         {list_stock_word, calibrate_word, printers_word, help_word, version_word})
        if (word == mode) return true;
    return false;
}

// The run of a mode word (--help, --list-stock, ...), or none when args
// are a job's.
std::optional<Outcome> run_mode(const std::vector<std::string>& args,
                                const Environment& environment, std::FILE* err) {
    if (args.empty()) return std::nullopt;
    const std::string& mode = args[0];
    const bool alone = args.size() == 1;
    if (mode == help_word || mode == version_word) {
        if (!alone) fail(mode + " takes no arguments");
        put_out(mode == help_word ? std::string(qlprint_help)
                                  : "qlprint " + std::string(qlabels_version) + "\n",
                environment.out);
        return Outcome{};
    }
    if (mode == list_stock_word)
        return list_stock({args.begin() + 1, args.end()}, environment, err);
    if (mode == printers_word) {
        if (!alone) fail(mode + " takes no arguments");
        return list_printers(environment);
    }
    if (mode == calibrate_word) {
        if (args.size() > 2) fail(mode + " takes one stock at most");
        return calibrate(args, environment, err);
    }
    return std::nullopt;
}

// What the printer is sent, once the PDF is written, and the page shown
// before.
struct Printing {
    std::string pdf_path;
    std::optional<std::string> destination;
    MediaChoice media;
    ShowTerminal terminal;
    PagePicture picture;
};

// The job's pipeline: the arguments, the settings (with the roll a
// printer has loaded), the labels, the stock's box, the layout's check
// of the paper, the PDF, then the media the printer is told.
Printing make_pdf(const std::vector<std::string>& args, const Environment& environment,
                  Reports& reports) {
    const Options options = parse_options(args);
    Settings settings = resolve_settings(options.settings, environment.settings);
    Printing printing;
    printing.destination = print_destination(environment.lpdest, environment.printer);
    // A queue that cannot be asked, or refuses jobs, is not printed on
    // blind: the PDF is still made, and why is said after it.
    std::optional<Queue> queue;
    if (printing.destination) {
        queue = read_queue(*printing.destination);
        printing.media.problem = queue_refusal(*queue, reports);
        if (!printing.media.problem.empty()) queue.reset();
    }
    if (queue) take_loaded_roll(*queue, options, settings, environment.settings, reports);

    // A box without room and a bad font size fail before the job is read;
    // what the box sets aside is said after what the job says.
    // On the size a roll printer has loaded, labels that do not fit it are
    // told the least size of the queue's that they fit.
    const bool on_loaded = queue && is_roll_queue(*queue) && settings.stock_rank == by_default &&
                           default_media(*queue);
    MergeChoice choice{options.merge_format, options.merge_type, options.encoding, options.fields,
                       settings.home_country};
    choice.language = settings.language;
    choice.header = options.header;
    choice.formats = settings.address_formats;
    auto read_job = [&] {
        return read_labels({options.job_file, options.merge, choice, options.copies}, reports);
    };
    Reports box_notices;
    LabelBox cell;
    try {
        cell = label_box(options, settings.stock, box_notices);
        if (queue && is_roll_queue(*queue)) keep_printable(cell, *queue, settings.stock);
    } catch (const Failure& failure) {
        if (!on_loaded) throw;
        const RenderChoice drawn{cell, choose_font(options.font), options.merge, options.job_file};
        fail(failure.message + "; " + least_fitting(*queue, read_job(), options, drawn, settings));
    }
    const FontChoice font = choose_font(options.font);
    const Job job = read_job();

    const bool pdf_named = environment.pdf_path && *environment.pdf_path;
    printing.pdf_path = pdf_named ? environment.pdf_path : default_pdf_path;
    check_outputs(printing.pdf_path, pdf_named ? "QLPRINT_PDF" : "the PDF", settings,
                  options.job_file, config_path(environment.settings));
    check_paper(settings, cell, static_cast<int>(job.labels.size()));
    for (const std::string& line : settings.notes)
        notice(reports, line);
    for (const std::string& line : settings.dropped)
        notice(reports, line);
    for (const std::string& line : box_notices.lines)
        notice(reports, line);

    keep_private_as(options.job_file);
    RenderChoice drawn{cell, font, options.merge, options.job_file};
    if (settings.show != ShowKind::off) {
        printing.terminal = find_show_terminal(settings.show, environment.term);
        if (printing.terminal.shown) {
            const PixelRoom room = picture_room(printing.terminal.screen);
            drawn.picture_width = room.width;
            drawn.picture_height = room.height;
        }
    }
    Rendered rendered;
    try {
        rendered = render_labels(job, drawn, settings, printing.pdf_path, reports);
    } catch (const Failure& failure) {
        if (!on_loaded || labels_misfit(job, drawn, settings).empty()) throw;
        fail(failure.message + "; " + least_fitting(*queue, job, options, drawn, settings));
    }

    printing.picture = std::move(rendered.picture);
    // The printer is given the PDF's own page.
    const PageSize page = page_size(cell, settings.stock);
    if (queue)
        printing.media =
            choose_media(*queue, page, settings, rendered, environment.settings, reports);
    else if (printing.media.problem.empty())
        printing.media.name = media_name(page.width, page.height);
    return printing;
}

// Sends the PDF to the printer named, if any.
Outcome send_to_printer(const Printing& printing, Outcome outcome, std::FILE* err) {
    if (!printing.destination) return outcome;
    // A problem with the media ends the run before anything is sent. The PDF is already written,
    // so the status is a printer's failure and not status_failed, and the line tells where the
    // labels are.
    if (!printing.media.problem.empty()) {
        std::fprintf(err, "qlprint: %s; nothing printed, the labels are in %s\n",
                     one_line(printing.media.problem).c_str(), one_line(printing.pdf_path).c_str());
        return {status_printer_failed, {true, true}};
    }
    const std::string problem = send_jobs(*printing.destination, printing.media, printing.pdf_path);
    // An empty string from send_jobs means no problem, and the outcome made from the reports
    // stands.
    if (problem.empty()) return outcome;
    std::fprintf(err, "qlprint: %s; the labels are in %s\n", one_line(problem).c_str(),
                 one_line(printing.pdf_path).c_str());
    return {status_printer_failed, {true, true}};
}

// The file a run writes, for a message that says it was not written;
// empty for a listing.
std::string output_of(const std::vector<std::string>& args, const Environment& environment) {
    const bool named = environment.pdf_path && *environment.pdf_path;
    if (!args.empty() && args[0] == calibrate_word)
        return named ? environment.pdf_path : default_calibration_path;
    if (!args.empty() && run_mode_word(args[0])) return "";
    return named ? environment.pdf_path : default_pdf_path;
}

// Out of memory, the file being written removed as the stack unwound.
Outcome out_of_memory(const std::string& output, std::FILE* err) {
    if (output.empty())
        std::fputs("qlprint: out of memory\n", err);
    else
        std::fprintf(err, "qlprint: %s: out of memory; nothing printed\n",
                     one_line(output).c_str());
    return {status_failed, {true, true}};
}

// The first page in the terminal, then the question where a printer is
// named, or a key so that the page is seen; nothing asked with
// QLPRINT_WAIT=never. Whether to go on to the printer, or the outcome.
std::optional<Outcome> show_first_page(const Printing& printing, const Reports& reports,
                                       const Environment& environment, std::FILE* err,
                                       Outcome& outcome) {
    if (!show_picture(printing.terminal, printing.picture,
                      report_lines(reports, printing.terminal.screen.columns)))
        return std::nullopt;
    if (wait_mode(environment.wait) == WaitMode::never) return std::nullopt;
    // What was said above the page has been seen by now.
    outcome.told = {};
    if (!printing.destination || !printing.media.problem.empty()) {
        wait_for_key();
        return std::nullopt;
    }
    const Answer answer = ask_to_print(one_line(*printing.destination));
    if (answer == Answer::print) return std::nullopt;
    if (answer == Answer::not_printed) {
        std::fprintf(err, "qlprint: not printed, as you asked; the labels are in %s\n",
                     one_line(printing.pdf_path).c_str());
        return Outcome{status_not_printed, {}};
    }
    std::fprintf(err,
                 "qlprint: the terminal hung up before the question was answered; "
                 "nothing printed, the labels are in %s\n",
                 one_line(printing.pdf_path).c_str());
    return Outcome{status_printer_failed, {}};
}

Outcome print_job(const std::vector<std::string>& args, const Environment& environment,
                  std::FILE* err) {
    Reports reports;
    Printing printing;
    set_private_outputs(false);
    try {
        if (std::optional<Outcome> mode = run_mode(args, environment, err)) return *mode;
        printing = make_pdf(args, environment, reports);
    } catch (const Failure& failure) {
        // The one line; reports about a job that is not printed are moot.
        std::fprintf(err, "qlprint: %s\n", one_line(failure.message).c_str());
        return {status_failed, {true, true}};
    } catch (const std::bad_alloc&) {
        return out_of_memory(output_of(args, environment), err);
    } catch (const std::exception& error) {
        std::fprintf(err, "qlprint: %s\n", one_line(error.what()).c_str());
        return {status_failed, {true, true}};
    }
    print_reports(reports, err);
    if (!printing.terminal.note.empty())
        std::fprintf(err, "qlprint: %s\n", printing.terminal.note.c_str());
    Outcome outcome;
    outcome.told.anything = !reports.lines.empty();
    outcome.told.errors = static_cast<int>(reports.lines.size()) > reports.notices;
    if (std::optional<Outcome> shown =
            show_first_page(printing, reports, environment, err, outcome))
        return *shown;
    return send_to_printer(printing, outcome, err);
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
    Outcome outcome;
    try {
        outcome = print_job(args, environment, err);
    } catch (const std::bad_alloc&) {
        outcome = out_of_memory("", err);
    }
    outcome.told.anything = outcome.told.anything || wait_note.anything;
    if (should_wait(wait_mode(environment.wait), outcome.told) && isatty(input_fd))
        wait_for_enter(input_fd, err);
    return outcome.status;
}

int run_qlprint(const std::vector<std::string>& args, const char* pdf_path_env, std::FILE* err) {
    Environment environment;
    environment.pdf_path = pdf_path_env;
    try {
        return print_job(args, environment, err).status;
    } catch (const std::bad_alloc&) {
        return out_of_memory("", err).status;
    }
}
