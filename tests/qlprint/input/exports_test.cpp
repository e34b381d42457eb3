// Every export shape of the table beside this file (exports/exports.txt)
// read in-process: each exporter's real header row, its labels line by
// line and the notes it gets, so a header name lost or taken for the
// wrong part shows as the exporter whose file it breaks.
#include <gtest/gtest.h>

#include "qlprint/diagnostics.h"
#include "qlprint/input/merge_source.h"
#include "tests/qlprint/input/export_table.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

MergeChoice choice_of(const ExportCase& c) {
    MergeChoice choice;
    for (std::size_t k = 0; k + 1 < c.args.size(); k += 2) {
        const std::string& option = c.args[k];
        std::string* text = option == "--merge-type"     ? &choice.type
                            : option == "--encoding"     ? &choice.encoding
                            : option == "--fields"       ? &choice.fields
                            : option == "--home-country" ? &choice.home_country
                            : option == "--header"       ? &choice.header
                            : option == "--merge-format" ? &choice.format
                                                         : nullptr;
        if (!text)
            ADD_FAILURE() << "an option the table's reader does not take: " << option;
        else
            *text = c.args[k + 1];
    }
    return choice;
}

TEST(QlprintExports, EachExportersShapeReadInProcess) {
    const std::vector<ExportCase> cases = export_cases();
    ASSERT_GE(cases.size(), 12u);
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.exporter + " (exports.txt line " + std::to_string(c.line) + ")");
        Reports reports;
        try {
            const std::vector<MergeRecord> records =
                parse_merge(read_file(exports_dir() + "/" + c.file), choice_of(c), c.file, reports);
            std::vector<std::vector<std::string>> labels;
            for (const MergeRecord& record : records)
                labels.push_back(record.lines);
            EXPECT_EQ(labels, c.labels);
        } catch (const Failure& failure) {
            ADD_FAILURE() << failure.message;
        }
        EXPECT_EQ(reports.lines, c.notes);
    }
}

} // namespace
