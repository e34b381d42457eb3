/*
 * Gathers the labels from a job file or a merge file into one Job, so that what follows need not
 * know the source. read_labels picks the reader, refuses an empty result, and repeats the labels
 * last.
 */
#include "qlprint/input/labels.h"

#include <unistd.h>
#include <vector>

namespace {

void report_blank_labels(const Job& job, Reports& reports) {
    int blank = 0;
    std::size_t first = 0;
    for (std::size_t k = 0; k < job.labels.size(); ++k) {
        bool empty = true;
        for (const std::string& line : job.labels[k].lines)
            empty = empty && line.empty();
        // Only a blank label reaches the increment: with labels 2 and 5 blank, first stays 1 and
        // the notice names label 2.
        if (empty && blank++ == 0) first = k;
    }
    if (blank == 1)
        notice(reports, "label " + std::to_string(first + 1) + " is blank; printed as it is");
    else if (blank > 1)
        notice(reports, std::to_string(blank) + " labels are blank, the first label " +
                            std::to_string(first + 1) + "; printed as they are");
}

Job read_merge(const LabelSource& source, Reports& reports) {
    // Checked before the read, so a wrong option fails without waiting for standard input.
    check_merge_choice(source.choice);
    const std::string name = source.path == "-" ? "standard input" : source.path;
    const std::vector<MergeRecord> records =
        parse_merge(read_merge_bytes(source.path, STDIN_FILENO), source.choice, name, reports);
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

} // namespace

Job read_labels(const LabelSource& source, Reports& reports) {
    Job job = source.merge ? read_merge(source, reports) : read_job_file(source.path, reports);
    if (job.labels.empty()) fail(source.path + ": no labels in it; nothing printed");
    // Comes before the repeating, so numbers are those of the file and a blank label counts once.
    if (!source.merge) report_blank_labels(job, reports);
    repeat_labels(job, source.copies);
    return job;
}
