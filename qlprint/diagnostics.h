// What qlprint tells its user: one failure that stops the run before
// anything is written, or reports about a job that is printed all the same.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A run that cannot go on: the message is the one line on stderr.
struct Failure {
    std::string message;
};

[[noreturn]] void fail(std::string message);

// Things the user should know about a job that is still printed.
struct Reports {
    std::vector<std::string> lines;
    int notices = 0; // how many of them say only what was done instead
};

void report(Reports& reports, std::string line);
// A report of something done in place of what was asked (another font):
// the job is printed as well as it can be.
void notice(Reports& reports, std::string line);

// text with every control character shown as '?', so a message stays on
// its one line whatever a path or a job file holds.
std::string one_line(std::string text);

// text with every byte that does not print shown escaped ("\t", "\x1b"),
// UTF-8 characters as they are: a bad line shown as it really is.
std::string escaped(const std::string& text);

// text in double quotes, escaped: how a message quotes what it was given.
std::string quoted(const std::string& text);

// The most reports shown; the rest are counted in one closing line, so a
// job file of garbage cannot flood the terminal.
constexpr int shown_reports = 20;

// Each report as a line "qlprint: ..." on out.
void print_reports(const Reports& reports, std::FILE* out);

// The lines print_reports writes on a terminal of columns, long ones
// wrapped.
int report_lines(const Reports& reports, int columns);
