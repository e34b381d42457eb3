#include "qlprint/run.h"

#include <exception>

#include "qlprint/diagnostics.h"
#include "qlprint/job_file.h"
#include "qlprint/options.h"
#include "qlprint/render.h"

int run_qlprint(const std::vector<std::string>& args, const char* pdf_path_env, std::FILE* err) {
    Reports reports;
    try {
        const Options options = parse_options(args);
        choose_font(options.font); // a bad size fails before the job is read
        const Job job = read_job_file(options.job_file, reports);
        if (job.labels.empty()) fail(options.job_file + ": no labels in it; nothing printed");
        const std::string pdf_path =
            pdf_path_env && *pdf_path_env ? pdf_path_env : default_pdf_path;
        render_labels(job, options, pdf_path, reports);
    } catch (const Failure& failure) {
        // The one line; reports about a job that is not printed are moot.
        std::fprintf(err, "qlprint: %s\n", one_line(failure.message).c_str());
        return status_failed;
    } catch (const std::exception& error) {
        std::fprintf(err, "qlprint: %s\n", one_line(error.what()).c_str());
        return status_failed;
    }
    print_reports(reports, err);
    return status_printed;
}
