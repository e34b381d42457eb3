// The job file read by position: text lines are never taken for
// directives, bytes are code page 437, and whatever a fourth line or a
// short last block holds is reported, never silently dropped.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "qlprint/diagnostics.h"
#include "qlprint/input/job_file.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

// Parses job files held in memory and checks the labels and reports that come back. Lines are
// taken in fours, three of text and then a directive that sets the label's move in points, so the
// line numbers expected below follow from counting in fours. A bad directive or a short last block
// keeps its label and adds one report, while too many labels or a path that cannot be read throws
// Failure.
Job parse(const std::string& bytes, Reports& reports) {
    return parse_job(bytes, "name.fil", reports);
}

// An empty return means the read succeeded. Searching it gives npos, so the EXPECT_NE checks then
// fail instead of passing quietly.
std::string read_failure(const std::string& path) {
    Reports reports;
    try {
        read_job_file(path, reports);
    } catch (const Failure& failure) {
        return failure.message;
    }
    return "";
}

TEST(QlprintJobFile, TheLabelProgramsJob) {
    const std::string bytes =
        label_job({{"John Smith", "123 Main Street", "Springfield, IL 62701"}, {"Ann", "", "X"}});
    ASSERT_EQ(bytes.size(), 2u * 95);
    Reports reports;
    const Job job = parse(bytes, reports);
    ASSERT_EQ(job.labels.size(), 2u);
    EXPECT_EQ(job.labels[0].lines,
              (std::vector<std::string>{"John Smith", "123 Main Street", "Springfield, IL 62701"}));
    EXPECT_EQ(job.labels[1].lines, (std::vector<std::string>{"Ann", "", "X"}));
    EXPECT_EQ(job.labels[1].first_line, 5);
    // The move is held in points: 0.09 inch at 72 to the inch is 6.48.
    EXPECT_NEAR(job.labels[0].move, 0.09 * 72, 1e-9);
    EXPECT_TRUE(reports.lines.empty());
}

TEST(QlprintJobFile, BytesAreCodePage437) {
    // NUL left in a field, an accented letter, a box corner, byte 255 and
    // a tab; a lone CR inside a line is a character like any other.
    const std::string line1 = std::string("Jos\x82 ") + '\0' + "M" + std::string(5, '\0');
    const std::string line2 = "\xc9\xcd\xbb\x09 x\r y\xff\xff";
    Reports reports;
    const Job job = parse(line1 + "\r\n" + line2 + "\r\n\r\n\\v+.09i\r\n", reports);
    ASSERT_EQ(job.labels.size(), 1u);
    // The NUL before M turns into a space, hence two spaces; the five NULs after it are padding
    // and are dropped.
    EXPECT_EQ(job.labels[0].lines[0], "José  M");
    // Byte 9 and the lone CR come out as their code page 437 pictures, while the two bytes 255 at
    // the end count as blanks and are trimmed.
    EXPECT_EQ(job.labels[0].lines[1], "╔═╗○ x♪ y");
    EXPECT_EQ(job.labels[0].lines[2], "");
    EXPECT_TRUE(reports.lines.empty());
}

TEST(QlprintJobFile, TextLinesAreNeverDirectives) {
    // A backslash typed into a field, even a whole directive, is text.
    Reports reports;
    const Job job = parse("\\v+5i\r\nC:\\DOS\\\r\n\\v-1i\r\n\\v-.5c\r\n", reports);
    ASSERT_EQ(job.labels.size(), 1u);
    EXPECT_EQ(job.labels[0].lines, (std::vector<std::string>{"\\v+5i", "C:\\DOS\\", "\\v-1i"}));
    // Half a centimetre is 72 / 2.54 / 2, about 14.17 points, and the minus sign is kept.
    EXPECT_NEAR(job.labels[0].move, -72 / 2.54 / 2, 1e-9);
    EXPECT_TRUE(reports.lines.empty());
}

TEST(QlprintJobFile, LineEnds) {
    Reports reports;
    // Lone LFs, and a last line without its end.
    Job job = parse("a\nb\r\nc\n\\v+1p", reports);
    ASSERT_EQ(job.labels.size(), 1u);
    EXPECT_EQ(job.labels[0].lines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_DOUBLE_EQ(job.labels[0].move, 1);
    EXPECT_TRUE(reports.lines.empty());
    // Nothing at all, and nothing after the last line end.
    EXPECT_TRUE(parse("", reports).labels.empty());
    // The closing line end does not open a second, empty label.
    EXPECT_EQ(parse(label_job({{"a"}}), reports).labels.size(), 1u);
    EXPECT_TRUE(reports.lines.empty());
}

TEST(QlprintJobFile, BadDirectivesAreReportedAndSkipped) {
    // Among these are a missing sign, a missing number, the wrong case, no backslash, an empty
    // line, a move too far, and 500 digits, more than a double can hold.
    const struct {
        std::string directive;
    } cases[] = {{"\\v"},   {"\\v+"},     {"\\v+x"},
                 {"\\v5i"}, {"\\V+1i"},   {"v+1i"},
                 {""},      {"\\v+999i"}, {"\\v+" + std::string(500, '9')},
                 {"\\h+1i"}};
    for (const auto& c : cases) {
        Reports reports;
        const Job job =
            parse(label_job({{"a", "b", "c"}}) + "d\r\ne\r\nf\r\n" + c.directive + "\r\n", reports);
        ASSERT_EQ(job.labels.size(), 2u) << c.directive;
        EXPECT_EQ(job.labels[1].lines, (std::vector<std::string>{"d", "e", "f"}));
        EXPECT_DOUBLE_EQ(job.labels[1].move, 0);
        ASSERT_EQ(reports.lines.size(), 1u) << c.directive;
        EXPECT_NE(reports.lines[0].find("name.fil line 8"), std::string::npos) << reports.lines[0];
    }
}

TEST(QlprintJobFile, AShortLastBlockIsPrintedAndReported) {
    // Even three complete text lines are reported, because the directive after them is absent.
    for (const char* tail : {"x\r\n", "x\r\ny\r\n", "x\r\ny\r\nz\r\n", "x\r\ny\r\nz"}) {
        Reports reports;
        const Job job = parse(label_job({{"a", "b", "c"}}) + tail, reports);
        ASSERT_EQ(job.labels.size(), 2u) << tail;
        EXPECT_EQ(job.labels[1].lines[0], "x");
        ASSERT_EQ(reports.lines.size(), 1u);
        // Here the place named is the block's first line, not the end of the file.
        EXPECT_NE(reports.lines[0].find("last label (line 5)"), std::string::npos)
            << reports.lines[0];
    }
}

TEST(QlprintJobFile, OverlongLinesAreCutAndReported) {
    Reports reports;
    const Job job =
        parse(std::string(5000, 'x') + "   \r\n" + std::string(1000, 'y') + "\r\n\r\n\\v+.09i\r\n",
              reports);
    ASSERT_EQ(job.labels.size(), 1u);
    EXPECT_EQ(job.labels[0].lines[0].size(), static_cast<std::size_t>(max_line_characters));
    EXPECT_EQ(job.labels[0].lines[1].size(), static_cast<std::size_t>(max_line_characters));
    // Both lines come out at the limit, yet there is one report, and it names the first.
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_NE(reports.lines[0].find("label 1, line 1"), std::string::npos) << reports.lines[0];
}

TEST(QlprintJobFile, TooManyLabelsFails) {
    Reports reports;
    // One line end more than max_labels blocks of four can hold, which starts a label too many.
    // Without it the file is exactly at the limit and is accepted, though every label is blank.
    const std::string bytes(static_cast<std::size_t>(max_labels) * 4 + 1, '\n');
    EXPECT_THROW(parse(bytes, reports), Failure);
    EXPECT_EQ(parse(bytes.substr(1), reports).labels.size(), static_cast<std::size_t>(max_labels));
}

TEST(QlprintJobFile, FilesThatCannotBeRead) {
    ScratchDir dir;
    EXPECT_NE(read_failure(dir.file("missing.fil")).find("No such file"), std::string::npos);
    EXPECT_NE(read_failure(dir.path).find("Is a directory"), std::string::npos);
    const std::string fifo = dir.file("fifo.fil");
    // An ordinary open of a FIFO for reading waits for a writer, and there is none, so a reader
    // that did not turn it away would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(read_failure(fifo).find("not a regular file"), std::string::npos);

    const std::string job = dir.file("name.fil");
    write_file(job, label_job({{"a", "b", "c"}}));
    Reports reports;
    EXPECT_EQ(read_job_file(job, reports).labels.size(), 1u);
    // The job file is only read: not changed, not removed.
    EXPECT_EQ(read_file(job), label_job({{"a", "b", "c"}}));
    // This comes last because the file can no longer be opened afterwards. Root is not held back
    // by permission bits, hence the check on the user id.
    chmod(job.c_str(), 0);
    if (geteuid() != 0) {
        EXPECT_NE(read_failure(job).find("Permission denied"), std::string::npos);
    }
}

} // namespace
