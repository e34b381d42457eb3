// Merge files' encodings where no byte order mark says one: UTF-16 told by
// its NULs, and the faults of such a file said at the line a user counts;
// and the record past the most a merge gives, named.
#include <gtest/gtest.h>

#include "qlprint/diagnostics.h"
#include "qlprint/input/merge_source.h"
#include "qlprint/input/text_encoding.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

std::vector<std::vector<std::string>> read(const std::string& bytes,
                                           const MergeChoice& choice = {}) {
    Reports reports;
    std::vector<std::vector<std::string>> labels;
    for (const MergeRecord& record : parse_merge(bytes, choice, "in.csv", reports))
        labels.push_back(record.lines);
    return labels;
}

std::string failure_of(const std::string& bytes, const MergeChoice& choice = {}) {
    try {
        read(bytes, choice);
    } catch (const Failure& failure) {
        return failure.message;
    }
    return "(no failure)";
}

TEST(QlprintTextEncoding, Utf16WithoutAMarkIsToldByItsNuls) {
    const std::string csv = "Name\tCity\r\nSøren\tKøbenhavn\r\n";
    const std::string vcf = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoë\r\nEND:VCARD\r\n";
    EXPECT_EQ(utf16_without_mark(utf16_bytes(csv, true, false)), "UTF-16LE");
    EXPECT_EQ(utf16_without_mark(utf16_bytes(csv, false, false)), "UTF-16BE");
    EXPECT_EQ(read(utf16_bytes(csv, true, false)),
              (std::vector<std::vector<std::string>>{{"Søren", "København"}}));
    EXPECT_EQ(read(utf16_bytes(vcf, false, false)),
              (std::vector<std::vector<std::string>>{{"Zoë"}}));
    MergeChoice vcard;
    vcard.format = "vcard";
    EXPECT_EQ(read(utf16_bytes(vcf, true, false), vcard),
              (std::vector<std::vector<std::string>>{{"Zoë"}}));
    // Text in 8 bits with a NUL or two, and Chinese in UTF-8, are no UTF-16.
    for (const std::string& other : {std::string("Name,City\nA,B\0\0C\0\n", 18),
                                     std::string("名前,住所\n山田,東京\n"), std::string("A")})
        EXPECT_EQ(utf16_without_mark(other), "") << other;
}

TEST(QlprintTextEncoding, FaultsOfUtf16SayTheLineAUserCounts) {
    const struct {
        const char* what;
        std::string bytes;
        MergeChoice choice;
        std::string message;
    } cases[] = {
        {"cut short on its second line",
         utf16_bytes("Name\r\nAnn\r\nBo", true, false) + "x",
         {},
         "in.csv line 3 (byte 27 of the file): the file ends inside a character of UTF-16LE"},
        {"read as 8 bits by a wrong --encoding: the hint",
         utf16_bytes("Name\r\nBo\r\n", true, false), MergeChoice{"", "", "LATIN1", "", ""},
         "in.csv line 1 (byte 2 of the file): a NUL character; this looks like UTF-16LE "
         "(--encoding UTF-16LE)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failure_of(c.bytes, c.choice), c.message);
    }
}

TEST(QlprintTextEncoding, TheRecordPastTheMostIsNamed) {
    std::string csv = "Name\n";
    for (std::size_t k = 0; k <= max_merge_records; ++k)
        csv += "A\n";
    EXPECT_EQ(failure_of(csv), "in.csv record 65536 (line 65537): more than 65535 labels");
}

} // namespace
