// The job file: per label three text lines, then one directive line that
// moves the print position. Lines end in CR LF (a lone LF too); bytes are
// code page 437. Read by position in blocks of four, so a text line is
// never taken for a directive, whatever it holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qlprint/diagnostics.h"

constexpr int lines_per_label = 3;

// The most characters of a text line printed: far more than a label holds
// at any readable size. The rest of a longer line is reported, not printed.
constexpr int max_line_characters = 1000;

// The largest job taken: more than the label program can write (its count
// is a 16-bit number), few enough to print in reasonable time.
constexpr int max_labels = 65535;
constexpr long max_job_bytes = 16L << 20;

struct Label {
    // The text lines in UTF-8, trailing blanks dropped; fewer than three
    // only in a last block that was cut short.
    std::vector<std::string> lines;
    int first_line = 0; // its first line's number in the job file
    double move = 0;    // the directive's move in points (down is positive)
    // A merged label's name for messages ("record 3 (line 7)"); empty for
    // a job file's, which is "label N".
    std::string source;
};

struct Job {
    std::vector<Label> labels;
};

// The job in bytes, named name in reports.
Job parse_job(std::string_view bytes, const std::string& name, Reports& reports);

// The job file at path, opened only for reading; a file that cannot be
// read, is not a regular file or is too large fails.
Job read_job_file(const std::string& path, Reports& reports);

// job with each label repeated copies times, one after the other. Fails
// when that makes more than max_labels.
void repeat_labels(Job& job, int copies);
