// A whole program run as the benchmarks time it: in a directory, its
// input and output nowhere, and its peak resident size taken from the
// kernel's account of it.
#pragma once

#include <string>
#include <vector>

// Runs argv (argv[0] a path) in dir with its standard streams on
// /dev/null; its exit status (-1 when it did not exit), and its peak
// resident size in kB in max_rss.
int run_program_measured(const std::vector<std::string>& argv, const std::string& dir,
                         long& max_rss);
