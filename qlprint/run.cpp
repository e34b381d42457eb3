#include "qlprint/run.h"

#include <exception>
#include <unistd.h>

#include "qlprint/diagnostics.h"
#include "qlprint/job_file.h"
#include "qlprint/layout.h"
#include "qlprint/options.h"
#include "qlprint/outline.h"
#include "qlprint/printer.h"
#include "qlprint/render.h"
#include "qlprint/stock.h"
#include "qlprint/wait.h"
#include "version.h"

const char* const qlprint_help =
    "usage: qlprint JOB-FILE [OPTION...]\n"
    "       qlprint --list-stock | --calibrate [STOCK] | --help | --version\n"
    "Prints the label job file, one label a page of a PDF (labels.pdf), and sends\n"
    "it to the printer when one is named.\n"
    "\n"
    "Options:\n"
    "  +fo FONT        the font, every word up to the next option (default Sans)\n"
    "  +pl LENGTH      page length (default 1i)\n"
    "  +pw LENGTH      page width (default 4i)\n"
    "  +lm LENGTH      left and right margin (default .25i)\n"
    "  -tm             no top margin\n"
    "  -bm             no bottom margin\n"
    "  +st STOCK       the label stock (see --list-stock; default roll-4x1)\n"
    "  +sl N           start at label N of the first sheet\n"
    "  +xo LENGTH      move everything right (negative: left)\n"
    "  +yo LENGTH      move everything down (negative: up)\n"
    "  +pv FILE.png    also write the first page as a PNG with the outlines\n"
    "  --list-stock    list the stock known, with your own\n"
    "  --calibrate [STOCK]  write calibrate.pdf: outlines, crosses and rulers\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "LENGTH: a number with i (inches), c (cm), m (mm) or p (points); bare: inches.\n"
    "\n"
    "Environment:\n"
    "  QLPRINT_PDF     where the PDF goes (default labels.pdf, calibrate.pdf)\n"
    "  LPDEST          the printer to send the PDF to with lp\n"
    "  PRINTER         the printer, when LPDEST is not set (lp names none)\n"
    "  QLPRINT_WAIT    when to wait for Enter: messages (default), errors, never\n"
    "  QLPRINT_STOCK   the stock, as +st\n"
    "  QLPRINT_START   the start label, as +sl\n"
    "  QLPRINT_OFFSET  the offsets \"X Y\", as +xo and +yo\n"
    "  QLPRINT_PREVIEW the preview PNG, as +pv\n"
    "  XDG_CONFIG_HOME where the configuration file is (default ~/.config)\n"
    "\n"
    "Configuration file: $XDG_CONFIG_HOME/qlprint/qlprint.conf (stock, start,\n"
    "  offset, preview and [stock NAME] sections); options come first, then\n"
    "  the environment, then the file.\n"
    "\n"
    "Exit status: 0 printed, 1 the printer refused the PDF, 2 nothing printed.\n"
    "See qlprint(1).\n";

namespace {

struct Outcome {
    int status = status_printed;
    Told told;
};

Outcome print_job(const std::vector<std::string>& args, const Environment& environment,
                  std::FILE* err) {
    Outcome outcome;
    Reports reports;
    Options options;
    std::string pdf_path;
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
            if (args.size() > 1) fail(std::string(list_stock_word) + " takes no arguments");
            const Settings settings = resolve_settings({}, environment.settings);
            std::fputs(stock_table(settings.own_stock).c_str(), environment.out);
            return outcome;
        }
        if (!args.empty() && args[0] == calibrate_word) {
            if (args.size() > 2) fail(std::string(calibrate_word) + " takes one stock at most");
            GivenSettings command;
            if (args.size() == 2) command.stock = Given{args[1], calibrate_word};
            const Settings settings = resolve_settings(command, environment.settings);
            write_calibration(settings, environment.pdf_path && *environment.pdf_path
                                            ? environment.pdf_path
                                            : default_calibration_path);
            return outcome;
        }
        options = parse_options(args);
        const Settings settings = resolve_settings(options.settings, environment.settings);
        Reports said_later;                                // what render_labels says again
        cell_options(options, settings.stock, said_later); // no room fails before the job is read
        choose_font(options.font); // a bad size fails before the job is read
        const Job job = read_job_file(options.job_file, reports);
        if (job.labels.empty()) fail(options.job_file + ": no labels in it; nothing printed");
        pdf_path =
            environment.pdf_path && *environment.pdf_path ? environment.pdf_path : default_pdf_path;
        render_labels(job, options, settings, pdf_path, reports);
        // The printer is given the PDF's own page.
        const PageSize page = page_size(options, settings.stock);
        options.page_width = page.width;
        options.page_length = page.height;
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
    const std::string problem = run_print_command(lp_command(*destination, options, pdf_path));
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
    const Outcome outcome = print_job(args, environment, err);
    if (should_wait(wait_mode(environment.wait), outcome.told) && isatty(input_fd))
        wait_for_enter(input_fd, err);
    return outcome.status;
}

int run_qlprint(const std::vector<std::string>& args, const char* pdf_path_env, std::FILE* err) {
    Environment environment;
    environment.pdf_path = pdf_path_env;
    return print_job(args, environment, err).status;
}
