// The real program on real job files, its PDF read back with poppler's
// tools: pages, page size, each label's lines on its own page, the fonts
// embedded, sizes, and what it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/qlprint/qlprint_helpers.h"

namespace {

using Pages = std::vector<std::vector<std::string>>;

// The label program's print command as its command interpreter splits it.
const std::vector<std::string> system_command = {"name.fil", "+fo", "+pl", "1i",
                                                 "+lm",      ".5i", "-tm", "-bm"};

std::vector<std::string> with_font(const std::vector<std::string>& font_words) {
    std::vector<std::string> args{"name.fil", "+fo"};
    args.insert(args.end(), font_words.begin(), font_words.end());
    args.insert(args.end(), {"+pl", "1i", "+lm", ".5i", "-tm", "-bm"});
    return args;
}

struct Printed {
    RunResult run;
    std::string pdf;
};

// Prints job (the job file's bytes) with args in a fresh directory.
Printed print_job(const ScratchDir& dir, const std::string& job,
                  const std::vector<std::string>& args = system_command) {
    write_file(dir.file("name.fil"), job);
    return {run_qlprint_binary(args, dir.path), dir.file("labels.pdf")};
}

// The height of each page's words: the font size, give or take the font's
// line height, which is the same for every label printed at one size.
std::map<int, double> word_heights(const std::vector<PdfWord>& words) {
    std::map<int, double> heights;
    for (const PdfWord& word : words)
        heights[word.page] = word.y_max - word.y_min;
    return heights;
}

const std::vector<std::vector<std::string>> three_labels = {
    {"John Smith", "123 Main Street", "Springfield, IL 62701"},
    {"Mary Jones", "PO Box 9", "Shelbyville, IL 62565"},
    {"Office of the Dean", "1 University Avenue", "Capital City, ST 00001"},
};

TEST(QlprintPrint, TheLabelProgramsJobOfThreeLabels) {
    ScratchDir dir;
    const std::string job = label_job(three_labels);
    ASSERT_EQ(job.size(), 285u);
    const Printed printed = print_job(dir, job);
    EXPECT_EQ(printed.run.status, 0) << printed.run.err;
    EXPECT_EQ(printed.run.err, "");

    const PdfInfo info = pdf_info(printed.pdf);
    EXPECT_EQ(info.pages, 3);
    EXPECT_EQ(info.page_size, "288 x 72 pts");
    EXPECT_EQ(pdf_page_lines(printed.pdf), Pages(three_labels.begin(), three_labels.end()));
    const std::vector<PdfFont> fonts = pdf_fonts(printed.pdf);
    ASSERT_FALSE(fonts.empty());
    for (const PdfFont& font : fonts) {
        EXPECT_TRUE(font.embedded) << font.name;
        EXPECT_EQ(font.name, "DejaVuSans");
    }
    // Every word between the left margin and the right edge less the same
    // margin, and on the page top to bottom (the margins are off).
    const std::vector<PdfWord> words = pdf_words(printed.pdf);
    for (const PdfWord& word : words) {
        EXPECT_GE(word.x_min, 36 - 0.01) << word.text;
        EXPECT_LE(word.x_max, 252 + 0.01) << word.text;
        EXPECT_GE(word.y_min, -0.01) << word.text;
        EXPECT_LE(word.y_max, 72 + 0.01) << word.text;
    }
    // One size for all, the largest that fits: the widest line reaches the
    // right margin or the lines fill the page's height.
    const std::map<int, double> heights = word_heights(words);
    ASSERT_EQ(heights.size(), 3u);
    for (const auto& [page, height] : heights)
        EXPECT_DOUBLE_EQ(height, heights.at(1)) << page;
    double right = 0, bottom = 0;
    for (const PdfWord& word : words) {
        right = std::max(right, word.x_max);
        bottom = std::max(bottom, word.y_max);
    }
    EXPECT_TRUE(right > 252 - 0.5 || bottom > 72 - 0.5) << right << ", " << bottom;

    // The job file is only read; nothing is left beside the PDF.
    EXPECT_EQ(read_file(dir.file("name.fil")), job);
    std::vector<std::string> entries = directory_entries(dir.path);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"labels.pdf", "name.fil"}));
}

TEST(QlprintPrint, OneLabelWithTheDefaults) {
    ScratchDir dir;
    const Printed printed = print_job(dir, label_job({{"Ann", "", "Town"}}), {"name.fil"});
    EXPECT_EQ(printed.run.status, 0) << printed.run.err;
    EXPECT_EQ(pdf_info(printed.pdf).pages, 1);
    EXPECT_EQ(pdf_page_lines(printed.pdf), (Pages{{"Ann", "Town"}}));
    // A blank line keeps its place: "Town" is two line heights below "Ann".
    const std::vector<PdfWord> words = pdf_words(printed.pdf);
    ASSERT_EQ(words.size(), 2u);
    const double line = words[0].y_max - words[0].y_min;
    EXPECT_NEAR(words[1].y_min - words[0].y_min, 2 * line, 0.05);
    // The 1/16 inch margins top and bottom, the 1/4 inch margin left.
    EXPECT_NEAR(words[0].y_min, 4.5, 0.05);
    EXPECT_NEAR(words[1].y_max, 72 - 4.5, 0.05);
    EXPECT_NEAR(words[0].x_min, 18, 0.05);
}

TEST(QlprintPrint, NoLabelsPrintsNothing) {
    ScratchDir dir;
    const Printed printed = print_job(dir, "");
    EXPECT_EQ(printed.run.status, 2);
    EXPECT_EQ(lines_of(printed.run.err).size(), 1u) << printed.run.err;
    EXPECT_NE(printed.run.err.find("no labels"), std::string::npos) << printed.run.err;
    EXPECT_FALSE(file_exists(printed.pdf));
}

TEST(QlprintPrint, NulBytesAndTypedBackslashesPrintAsText) {
    ScratchDir dir;
    // Fields never typed into keep their NULs; a typed directive is a name.
    std::string job = "Ann" + std::string(22, '\0') + "\r\n";
    job += "\\v+5i" + std::string(20, ' ') + "\r\n";
    job += "C:\\LABELS\\" + std::string(1, '\0') + "x" + std::string(18, '\0') + "\r\n";
    job += "\\v+.09i\r\n";
    job += std::string(25, '\0') + "\r\n" + std::string(25, '\0') + "\r\n" + std::string(30, '\0') +
           "\r\n\\v+.09i\r\n";
    ASSERT_EQ(job.size(), 190u);
    const Printed printed = print_job(dir, job);
    EXPECT_EQ(printed.run.status, 0) << printed.run.err;
    EXPECT_EQ(printed.run.err, "qlprint: label 2 is blank; printed as it is\n");
    // The second label, never typed into, is a blank page of its own.
    EXPECT_EQ(pdf_info(printed.pdf).pages, 2);
    EXPECT_EQ(pdf_page_lines(printed.pdf), (Pages{{"Ann", "\\v+5i", "C:\\LABELS\\ x"}, {}}));
}

TEST(QlprintPrint, CodePage437Letters) {
    ScratchDir dir;
    const Printed printed = print_job(dir, label_job({{"Zo\x89 M\x81ller",
                                                       "Stra\xe1"
                                                       "e 5",
                                                       "8000 Z\x81rich \x9c\xab"}}));
    EXPECT_EQ(printed.run.status, 0) << printed.run.err;
    EXPECT_EQ(pdf_page_lines(printed.pdf), (Pages{{"Zoë Müller", "Straße 5", "8000 Zürich £½"}}));
}

TEST(QlprintPrint, AnUnknownDirectiveIsReportedAndTheLabelsPrinted) {
    ScratchDir dir;
    std::string job = label_job({three_labels[0]});
    job += "a\r\nb\r\nc\r\n\\q+1i\r\n";
    const Printed printed = print_job(dir, job);
    EXPECT_EQ(printed.run.status, 0);
    ASSERT_EQ(lines_of(printed.run.err).size(), 1u) << printed.run.err;
    EXPECT_NE(printed.run.err.find("name.fil line 8"), std::string::npos) << printed.run.err;
    EXPECT_EQ(pdf_page_lines(printed.pdf), (Pages{three_labels[0], {"a", "b", "c"}}));
}

TEST(QlprintPrint, AGivenSmallSizeIsKept) {
    ScratchDir dir;
    const Printed printed = print_job(dir, label_job(three_labels), with_font({"Sans", "6"}));
    EXPECT_EQ(printed.run.status, 0);
    EXPECT_EQ(printed.run.err, "");
    // DejaVu Sans's line is 1.164 of its size.
    for (const auto& [page, height] : word_heights(pdf_words(printed.pdf)))
        EXPECT_NEAR(height, 6 * 1.164, 0.05) << page;
}

// A fixed size that would run text outside its label prints nothing: one
// line names the first label that does not fit and the largest size that
// does, and that size then prints, every word inside its label.
TEST(QlprintPrint, AGivenSizeTooLargeFailsNamingOneThatFits) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {with_font({"Sans", "30"}),
         "qlprint: +fo: at 30.0 points label 1: its 3 lines are 1.46 in tall; the label holds "
         "1.00 in; 19.3 points is the largest size that fits; nothing printed\n"},
        {{"name.fil", "+st", "5160", "+fo", "DejaVu", "Sans", "20"},
         "qlprint: +fo: at 20.0 points label 1: its 3 lines are 0.97 in tall; the label holds "
         "0.88 in; 13.7 points is the largest size that fits; nothing printed\n"},
        {{"name.fil", "+st", "5163", "+fo", "DejaVu", "Sans", "24"},
         "qlprint: +fo: at 24.0 points label 3, line 3: 3.72 in wide; the printable width is "
         "3.50 in; 22.5 points is the largest size that fits; nothing printed\n"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        write_file(dir.file("labels.pdf"), "%PDF-1.5 the last job\n");
        const Printed printed = print_job(dir, label_job(three_labels), c.args);
        EXPECT_EQ(printed.run.status, 2);
        EXPECT_EQ(printed.run.err, c.err);
        EXPECT_EQ(read_file(printed.pdf), "%PDF-1.5 the last job\n");
        EXPECT_EQ(directory_entries(dir.path).size(), 2u);

        // The size it names prints.
        const std::size_t end = c.err.find(" points is the largest");
        const std::size_t at = c.err.rfind(' ', end - 1) + 1;
        const std::string fits = c.err.substr(at, end - at);
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            if (arg == "20" || arg == "24" || arg == "30") arg = fits;
        const Printed again = print_job(dir, label_job(three_labels), args);
        EXPECT_EQ(again.run.status, 0) << again.run.err;
        EXPECT_EQ(again.run.err, "") << fits;
    }
}

TEST(QlprintPrint, FontsOfManyWords) {
    ScratchDir dir;
    const auto font_of = [&](const std::vector<std::string>& words) {
        const Printed printed = print_job(dir, label_job({{"Ann"}}), with_font(words));
        EXPECT_EQ(printed.run.status, 0) << printed.run.err;
        const std::vector<PdfFont> fonts = pdf_fonts(printed.pdf);
        EXPECT_EQ(fonts.size(), 1u);
        return fonts.empty() ? "" : fonts[0].name;
    };
    EXPECT_EQ(font_of({"DejaVu", "Serif"}), "DejaVuSerif");
    EXPECT_EQ(font_of({"DejaVu Sans Mono Bold"}), "DejaVuSansMono-Bold");
    EXPECT_EQ(font_of({}), "DejaVuSans");
    // Not "Times New" in the roman style: the family keeps its last word,
    // so it is matched as a serif font, not as the default.
    EXPECT_NE(font_of({"Times", "New", "Roman"}), font_of({"Times", "New"}));
}

TEST(QlprintPrint, TheOutputPath) {
    ScratchDir dir;
    write_file(dir.file("name.fil"), label_job({{"a", "b", "c"}}));
    RunResult run = run_qlprint_binary({"name.fil"}, dir.path, dir.file("out.pdf"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pdf_info(dir.file("out.pdf")).pages, 1);
    EXPECT_FALSE(file_exists(dir.file("labels.pdf")));

    for (const std::string& bad : {dir.file("missing/out.pdf"), dir.path}) {
        run = run_qlprint_binary({"name.fil"}, dir.path, bad);
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
    }
}

TEST(QlprintPrint, AFailedRunLeavesTheLastPdfAsItWas) {
    ScratchDir dir;
    const std::string old = "%PDF-1.5 an earlier job\n";
    write_file(dir.file("labels.pdf"), old);
    write_file(dir.file("name.fil"), label_job({{"a", "b", "c"}}));
    const std::vector<std::vector<std::string>> failing = {
        {"missing.fil"},
        {"name.fil", "+pl", "1x"},
        {"name.fil", "+zz"},
        {"name.fil", "+fo", "Sans", "0"},
        {"name.fil", "+fo", "Sans 5000"},
        {},
    };
    for (const auto& args : failing) {
        const RunResult run = run_qlprint_binary(args, dir.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
        EXPECT_EQ(read_file(dir.file("labels.pdf")), old);
    }
    // A run that prints replaces it whole.
    EXPECT_EQ(run_qlprint_binary({"name.fil"}, dir.path).status, 0);
    EXPECT_EQ(pdf_info(dir.file("labels.pdf")).pages, 1);
    EXPECT_EQ(directory_entries(dir.path).size(), 2u);
}

} // namespace
