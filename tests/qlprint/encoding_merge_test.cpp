// Merge files through the real program where no byte order mark says the
// encoding: a spreadsheet's Unicode text saved without one, a vCard phone
// export in UTF-16, and a file of more labels than a run prints.
#include <gtest/gtest.h>

#include "tests/qlprint/qlprint_helpers.h"

namespace {

using Pages = std::vector<std::vector<std::string>>;

std::string utf16le(const std::u16string& text) {
    std::string bytes;
    for (const char16_t c : text)
        bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return bytes;
}

TEST(QlprintEncodingMerge, Utf16WithoutAMarkPrints) {
    const struct {
        const char* what;
        const char* name;
        std::string bytes;
        std::vector<std::string> options;
        Pages pages;
    } cases[] = {
        {"a spreadsheet's tabs",
         "a.csv",
         utf16le(u"Name\tCity\tCountry\r\nЖанна Иванова\tПермь\tРоссия\r\n"),
         {"--home-country", "РОССИЯ"},
         {{"Жанна Иванова", "Пермь"}}},
        {"a vCard, its format forced",
         "a.vcf",
         utf16le(u"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoë Ng\r\nADR;TYPE=HOME,WORK:;;1 Rd;Ely;;;\r\n"
                 u"END:VCARD\r\n"),
         {"--merge-format", "vcard", "--merge-type", "work"},
         {{"Zoë Ng", "1 Rd", "Ely"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write_file(dir.file(c.name), c.bytes);
        std::vector<std::string> args{"--merge", c.name};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run =
            run_qlprint_binary(args, dir.path, "", {{"QLPRINT_HOME_COUNTRY", ""}});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(pdf_page_lines(dir.file("labels.pdf")), c.pages);
    }
}

TEST(QlprintEncodingMerge, FaultsNameTheirPlace) {
    std::string many = "Name\n";
    for (int k = 0; k <= 65535; ++k)
        many += "A\n";
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {"more labels than a run prints",
         many,
         {},
         "a.csv record 65536 (line 65537): more than 65535 labels"},
        {"UTF-16 read as Latin-1: the hint",
         utf16le(u"Name\r\nBo\r\n"),
         {"--encoding", "LATIN1"},
         "a.csv line 1 (byte 2 of the file): a NUL character; this looks like UTF-16LE "
         "(--encoding UTF-16LE)"},
        {"UTF-16 cut short, on the line a user counts",
         utf16le(u"Name\r\nAnn\r\nBo") + "x",
         {},
         "a.csv line 3 (byte 27 of the file): the file ends inside a character of UTF-16LE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write_file(dir.file("a.csv"), c.bytes);
        std::vector<std::string> args{"--merge", "a.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = run_qlprint_binary(args, dir.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "qlprint: " + c.err + "\n");
        EXPECT_FALSE(file_exists(dir.file("labels.pdf")));
    }
}

} // namespace
