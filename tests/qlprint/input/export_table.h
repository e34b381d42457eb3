// The table of real export shapes beside this file (exports/exports.txt):
// per exporter and version its sample file, the options it is read with,
// each label's lines and the notes expected. Read by the in-process test
// and by the spread through the real program.
#pragma once

#include <string>
#include <vector>

struct ExportCase {
    std::string exporter;          // "Outlook 2016 (German)"
    std::string quirk;             // what of it the case shows
    std::string file;              // its name in exports/
    std::vector<std::string> args; // merge options, one argument each
    std::vector<std::vector<std::string>> labels;
    std::vector<std::string> notes; // the reports, in order
    bool through_binary = false;    // in the spread through qlprint
    int line = 0;                   // where it stands in the table
};

// The folder of the sample files.
std::string exports_dir();

// The table's cases; a line it does not read fails the test.
std::vector<ExportCase> export_cases();
