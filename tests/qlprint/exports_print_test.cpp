// A spread of the export shapes of tests/qlprint/input/exports/exports.txt
// through the real program: the file as the exporter wrote it, each page's
// lines read back from the PDF and the notes on stderr.
#include <gtest/gtest.h>

#include "tests/qlprint/input/export_table.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

TEST(QlprintExportsPrinted, TheSpreadReadBackFromThePdf) {
    int printed = 0;
    for (const ExportCase& c : export_cases()) {
        if (!c.through_binary) continue;
        SCOPED_TRACE(c.exporter + " (exports.txt line " + std::to_string(c.line) + ")");
        ++printed;
        ScratchDir dir;
        write_file(dir.file(c.file), read_file(exports_dir() + "/" + c.file));
        std::vector<std::string> args{"--merge", c.file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = run_qlprint_binary(args, dir.path);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> notes;
        for (const std::string& line : lines_of(run.err))
            notes.push_back(line.starts_with("qlprint: ") ? line.substr(9) : line);
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(pdf_page_lines(dir.file("labels.pdf")), c.labels);
    }
    EXPECT_GE(printed, 6);
}

} // namespace
