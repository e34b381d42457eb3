// A merged line far longer than any label holds, through the real program:
// refused, naming its record and line, and nothing printed.
#include <gtest/gtest.h>

#include "tests/qlprint/qlprint_helpers.h"

namespace {

// A vCard line folded as vCards fold them: a line break and a space every
// 75 characters.
std::string folded(const std::string& line) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); i += 75)
        text += (i ? "\r\n " : "") + line.substr(i, 75);
    return text + "\r\n";
}

TEST(QlprintLongLine, AMergedLineLongerThanAnyLabelHoldsPrintsNothing) {
    const struct {
        const char* name;
        std::string bytes;
        const char* said; // the whole of stderr, or a part of it
    } cases[] = {
        {"a.csv", "Name,City\nAnn,Oslo\n" + std::string(400'000, 'x') + ",Oslo\n",
         "qlprint: record 2 (line 3), line 1: 400000 characters; a label's line holds at most "
         "1000; nothing printed\n"},
        {"c.vcf",
         "BEGIN:VCARD\r\nVERSION:3.0\r\n" + folded("FN:" + std::string(300'000, 'x')) +
             "ADR:;;1 Elm Street;Springfield;IL;62701;USA\r\nEND:VCARD\r\n",
         ", line 1: 300000 characters; a label's line holds at most 1000; nothing printed\n"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        write_file(dir.file(c.name), c.bytes);
        const RunResult run = run_qlprint_binary({"--merge", c.name, "+st", "5160"}, dir.path);
        EXPECT_EQ(run.status, 2) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << ": " << run.err;
        EXPECT_FALSE(file_exists(dir.file("labels.pdf"))) << c.name;
        EXPECT_EQ(directory_entries(dir.path).size(), 1u) << c.name << ": no temporary file left";
    }
}

} // namespace
