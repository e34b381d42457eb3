// The job's labels, whatever they come from: the job file, or a merge
// file's addresses (each label named by its record for messages), each
// label repeated as many times as asked.
#pragma once

#include <string>

#include "qlprint/diagnostics.h"
#include "qlprint/input/job_file.h"
#include "qlprint/input/merge_source.h"

// Where the labels come from and how to read them.
struct LabelSource {
    std::string path; // the job file, or the merge file ("-": standard input)
    bool merge = false;
    MergeChoice choice; // for a merge file
    int copies = 1;     // each label this many times in a row
};

// The labels of source, read whole. A source without labels fails; blank
// labels of a job file are said in a notice (printed, as asked, but likely
// a slip).
Job read_labels(const LabelSource& source, Reports& reports);
