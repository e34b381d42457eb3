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
