// qlprint --merge through the real program: address files of every script
// and export shape read back from the PDF, each label in its cell, copies,
// standard input, a character no font has, and the errors where one is due.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>

#include "qlprint/stock/stock.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

using Pages = std::vector<std::vector<std::string>>;

// The path is filled in whether or not the run wrote a PDF, so tests look at the status, or at
// whether the file exists, before they read it. It is a path and not the contents: a later run in
// the same directory changes what it leads to.
struct Printed {
    RunResult run;
    std::string pdf;
};

// Prints the merge file's bytes (saved as name) with options.
Printed print_merge(const ScratchDir& dir, const std::string& bytes,
                    const std::vector<std::string>& options = {}, const EnvVars& env = {},
                    const std::string& name = "addresses.csv") {
    // The name is given to the program relative to the scratch directory it runs in, which is why
    // the messages expected below start with the bare file name.
    write_file(dir.file(name), bytes);
    std::vector<std::string> args{"--merge", name};
    args.insert(args.end(), options.begin(), options.end());
    return {run_qlprint_binary(args, dir.path, "", env), dir.file("labels.pdf")};
}

// Compares in points, with y growing downwards as in the cell's own coordinates. The slack widens
// the cell on each side, so a word may stick out by up to half a point.
bool inside(const PdfWord& word, const Cell& cell) {
    constexpr double slack = 0.5; // pdftotext's boxes are the font's, rounded
    return word.x_min >= cell.x - slack && word.x_max <= cell.x + cell.width + slack &&
           word.y_min >= cell.y - slack && word.y_max <= cell.y + cell.height + slack;
}

TEST(QlprintMerge, EveryScriptReadBackInsideItsCell) {
    const struct {
        const char* script;
        std::string row;
        std::vector<std::string> words; // as they read back
    } addresses[] = {
        {"Greek",
         "Ζωή Παπαδοπούλου,Οδός Ερμού 10,Αθήνα,105 63,Ελλάδα",
         {"Ζωή", "Παπαδοπούλου", "Ερμού", "ΑΘΗΝΑ", "GREECE"}},
        {"Cyrillic",
         "Иван Петров,Тверская ул. 7,Москва,125009,Россия",
         {"Иван", "Петров", "Тверская", "Москва", "RUSSIANFEDERATION"}},
        {"Chinese",
         "王小明,建国路88号,北京,100022,中国",
         {"王小明", "建国路88号", "北京", "CHINA"}},
        {"Arabic",
         "محمد أحمد,شارع التحرير,القاهرة,11511,مصر",
         {"محمد", "أحمد", "التحرير", "القاهرة", "EGYPT"}},
        {"Devanagari",
         "राम शर्मा,महात्मा गांधी मार्ग,नई दिल्ली,110001,भारत",
         {"राम", "शर्मा", "महात्मा", "दिल्ली", "INDIA"}},
        {"Latin, combining marks",
         "Nguyễn Văn A,Phố Huế,Hà Nội,100000,Việt Nam",
         {"Nguyễn", "Huế", "Nội", "VIETNAM"}},
    };
    std::string csv = "Name,Street,City,Postal Code,Country\r\n";
    for (const auto& address : addresses)
        csv += address.row + "\r\n";
    ScratchDir dir;
    const Printed printed = print_merge(dir, csv, {"+st", "5160"});
    ASSERT_EQ(printed.run.status, 0) << printed.run.err;
    EXPECT_EQ(printed.run.err, "");
    const std::vector<PdfWord> words = pdf_words(printed.pdf);
    const Stock& stock = *find_stock("5160");
    for (std::size_t k = 0; k < std::size(addresses); ++k) {
        SCOPED_TRACE(addresses[k].script);
        const Cell cell = cell_of(stock, static_cast<int>(k));
        // Every word whose middle is in the cell lies wholly inside it.
        for (const PdfWord& word : words) {
            const double x = (word.x_min + word.x_max) / 2, y = (word.y_min + word.y_max) / 2;
            if (x >= cell.x && x <= cell.x + cell.width && y >= cell.y &&
                y <= cell.y + cell.height) {
                EXPECT_TRUE(inside(word, cell)) << word.text;
            }
        }
        // Blanks left out: at a small size pdftotext reads gaps between
        // some Arabic letters as blanks.
        std::string text = pdf_text_in(printed.pdf, 1, cell.x, cell.y, cell.width, cell.height);
        std::erase(text, ' ');
        for (const std::string& word : addresses[k].words)
            EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
    }
}

TEST(QlprintMerge, ExportsReadBackLabelByLabel) {
    const std::string utf16 = [] {
        const std::u16string text = u"Name\tAddress 1\tCity\tPostal Code\tCountry\r\n"
                                    u"Søren Ås\tNørregade 1\tKøbenhavn\t1165\tDenmark\r\n";
        std::string bytes = "\xFF\xFE";
        for (const char16_t c : text)
            bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        return bytes;
    }();
    const std::string vcard21 =
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
        "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 5;Berl=\r\n"
        "in;;10115;Germany\r\nEND:VCARD\r\n";
    const std::string vcard40 =
        "BEGIN:VCARD\nVERSION:4.0\nFN:Anna Schmidt\nORG:Acme\\, Inc.\n"
        "ADR;TYPE=home:;;12 Elm Street;Springfield;IL;62701;USA\n"
        "ADR;TYPE=work:;;1 Corporate Plaza;Chicago;IL;60601;USA\nEND:VCARD\n";
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> options;
        EnvVars env;
        Pages pages;
    } cases[] = {
        {"a UTF-16 export, the home country from the environment",
         utf16,
         {},
         {{"QLPRINT_HOME_COUNTRY", "Denmark"}},
         {{"Søren Ås", "Nørregade 1", "1165 København"}}},
        {"a phone's vCard 2.1",
         vcard21,
         {},
         {},
         {{"Jürgen Müller", "Hauptstraße 5", "10115 Berlin", "GERMANY"}}},
        {"vCard 4.0, two addresses",
         vcard40,
         {"--home-country", "usa"},
         {},
         {{"Anna Schmidt", "Acme, Inc.", "12 Elm Street", "Springfield, IL 62701"},
          {"Anna Schmidt", "Acme, Inc.", "1 Corporate Plaza", "Chicago, IL 60601"}}},
        {"vCard 4.0, the work address, two copies",
         vcard40,
         {"--merge-type", "work", "+cp", "2"},
         {},
         {{"Anna Schmidt", "Acme, Inc.", "1 Corporate Plaza", "Chicago, IL 60601", "UNITED STATES"},
          {"Anna Schmidt", "Acme, Inc.", "1 Corporate Plaza", "Chicago, IL 60601",
           "UNITED STATES"}}},
        {"--fields",
         "First,Last,Town\nAda,Lovelace,London\n",
         {"--fields", "Last,1;3"},
         {},
         {{"Lovelace Ada", "London"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const Printed printed =
            print_merge(dir, c.bytes, c.options, c.env, c.bytes[0] == 'B' ? "c.vcf" : "a.csv");
        ASSERT_EQ(printed.run.status, 0) << printed.run.err;
        EXPECT_EQ(printed.run.err, "");
        EXPECT_EQ(pdf_page_lines(printed.pdf), c.pages);
    }
}

// The height of the first word of each label, found by its first word.
std::map<std::string, double> heights_of(const std::string& pdf) {
    std::map<std::string, double> heights;
    // emplace keeps the entry already there, so a word that comes twice, such as Oslo, has the
    // height of its first appearance. The words compared below must therefore be unique on the
    // page.
    for (const PdfWord& word : pdf_words(pdf))
        heights.emplace(word.text, word.y_max - word.y_min);
    return heights;
}

TEST(QlprintMerge, EachLabelFitsOnItsOwn) {
    const std::string long_line = "Wolfeschlegelsteinhausen"; // as long as a job file takes
    ScratchDir dir;
    const Printed printed =
        print_merge(dir, "Ann,Oslo\n" + long_line + ",Oslo\nL1,L2,L3,L4,L5,L6,L7\nBo,Lund\n",
                    {"+st", "5160", "--header", "no"});
    ASSERT_EQ(printed.run.status, 0) << printed.run.err;
    EXPECT_EQ(printed.run.err, "");
    std::map<std::string, double> heights = heights_of(printed.pdf);
    // The short ones alike at the default, the others smaller, each as it needs.
    EXPECT_NEAR(heights["Ann"], heights["Bo"], 0.01);
    EXPECT_LT(heights[long_line], heights["Ann"] * 0.95);
    EXPECT_LT(heights["L1"], heights["Ann"] * 0.8);
    EXPECT_GT(heights["L1"], 6.0); // above the floor
    const Stock& stock = *find_stock("5160");
    for (const PdfWord& word : pdf_words(printed.pdf)) {
        const int k = word.text == "Ann"                             ? 0
                      : word.text == long_line                       ? 1
                      : word.text.size() == 2 && word.text[0] == 'L' ? 2
                      : word.text == "Bo"                            ? 3
                                                                     : -1;
        if (k >= 0) {
            EXPECT_TRUE(inside(word, cell_of(stock, k))) << word.text;
        }
    }
    // A job file of the same labels keeps one size for all.
    write_file(dir.file("name.fil"), label_job({{"Ann", "Oslo", ""}, {long_line, "Oslo", ""}}));
    ASSERT_EQ(run_qlprint_binary({"name.fil", "+st", "5160"}, dir.path).status, 0);
    heights = heights_of(printed.pdf);
    ASSERT_TRUE(heights.count("Ann"));
    EXPECT_NEAR(heights["Ann"], heights[long_line], 0.01);
}

TEST(QlprintMerge, ARecordThatDoesNotFitAtTheFloorPrintsNothing) {
    const std::string csv = "Name,City\nAnn,Oslo\n" + std::string(200, 'x') + ",Oslo\n";
    ScratchDir dir;
    Printed printed = print_merge(dir, csv, {"+st", "5160"});
    EXPECT_EQ(printed.run.status, 2);
    EXPECT_EQ(printed.run.err,
              "qlprint: record 2 (line 3), line 1: 9.86 in wide; the printable width is 2.12 "
              "in, even at 6.0 points, the least size (--min-size); nothing printed\n");
    EXPECT_FALSE(file_exists(printed.pdf));
    // The one entry is the CSV file itself.
    EXPECT_EQ(directory_entries(dir.path).size(), 1u) << "no temporary file left";
    // A lower floor lets it through; a fixed size names the largest that fits.
    printed = print_merge(dir, csv, {"+st", "5160"}, {{"QLPRINT_MIN_SIZE", "1"}});
    // The line is 9.86 in wide at 6 points, so about 1.64 in at 1 point, within the 2.12 in there
    // are. This run leaves a PDF behind, so the next one is judged by its status and message.
    EXPECT_EQ(printed.run.status, 0) << printed.run.err;
    printed = print_merge(dir, csv, {"+st", "5160", "+fo", "Sans", "9"});
    EXPECT_EQ(printed.run.status, 2);
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix;
    // the widths and the largest size that follow are left open.
    EXPECT_EQ(printed.run.err.rfind("qlprint: +fo: at 9.0 points record 2 (line 3), line 1: ", 0),
              0u)
        << printed.run.err;
}

TEST(QlprintMerge, StandardInputAndTheConfigurationFile) {
    ScratchDir dir;
    write_file(dir.file("a.csv"), "Name,City,Country\nAnn,Oslo,Norway\nBo,Lund,Sweden\n");
    ASSERT_EQ(mkdir(dir.file(".config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file(".config/qlprint").c_str(), 0700), 0);
    write_file(dir.file(".config/qlprint/qlprint.conf"), "home-country = norway\n");
    const RunResult run =
        run_program({"/bin/sh", "-c", "exec \"$0\" --merge - < a.csv", QLPRINT_BIN}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pdf_page_lines(dir.file("labels.pdf")),
              (Pages{{"Ann", "OSLO"}, {"Bo", "LUND", "SWEDEN"}}));
}

TEST(QlprintMerge, CopiesOfJobFileLabelsFollowEachOther) {
    ScratchDir dir;
    write_file(dir.file("name.fil"), label_job({{"A1", "", ""}, {"B2", "", ""}}));
    const RunResult run = run_qlprint_binary({"name.fil", "+cp", "3"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    // Copies are grouped by label, not run through as whole sets (A1, B2, A1, B2). The blank lines
    // of each label do not show in what is read back.
    EXPECT_EQ(pdf_page_lines(dir.file("labels.pdf")),
              (Pages{{"A1"}, {"A1"}, {"A1"}, {"B2"}, {"B2"}, {"B2"}}));
}

TEST(QlprintMerge, ACharacterNoFontHasIsReported) {
    ScratchDir dir;
    const Printed printed =
        print_merge(dir, "Name,City\nAnn,Oslo\nLinear \xF0\x90\x98\x80 A,Knossos\n", {"+cp", "2"});
    EXPECT_EQ(printed.run.status, 0);
    // The four bytes F0 90 98 80 are U+10600 in UTF-8. Two copies are printed, yet the character
    // is reported once, and the status stays 0.
    EXPECT_EQ(printed.run.err,
              "qlprint: record 2 (line 3): no installed font has U+10600; printed as a box\n");
}

TEST(QlprintMerge, ErrorsPrintNothing) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {"an empty file", "", {}, "addresses.csv: no addresses in it; nothing printed"},
        {"bad UTF-8",
         "Name\nZ\xfcrich\n",
         {},
         "addresses.csv line 2, byte 2: the byte 0xFC is not UTF-8; say the file's encoding with "
         "--encoding (for example --encoding WINDOWS-1252)"},
        {"a quote never closed",
         "Name,City\n\"Ann,Oslo\n",
         {},
         "addresses.csv line 2: a quote opened there is never closed"},
        {"a vCard without END",
         "BEGIN:VCARD\nFN:Ann\n",
         {},
         "addresses.csv line 1: a vCard begun here has no END:VCARD"},
        {"a NUL",
         std::string("Name\nA\0\n", 8),
         {},
         "addresses.csv line 2, byte 2: a NUL character; not the text of an address file"},
        {"too many copies",
         "Name\nA\n",
         {"+cp", "1001"},
         "+cp: \"1001\" is not a number of copies (1 to 1000)"},
        {"a bad floor",
         "Name\nA\n",
         {"--min-size", "0"},
         "--min-size: \"0\" is not a font size in points (1 to 100)"},
        {"--fields naming no field",
         "Name\nA\n",
         {"--fields", ""},
         "--fields: \"\" names no field (\"A;B,C\": ';' between lines, ',' between columns on "
         "a line)"},
        {"--fields past the columns of a wide export",
         std::string(38, ',') + "\nA" + std::string(38, ',') + "\n",
         {"--fields", "1;99"},
         "--fields: column 99 is not in addresses.csv, whose rows have 39 columns (numbered from "
         "1)"},
        {"--merge-type with --fields",
         "Home Street\n1 Elm St\n",
         {"--fields", "1", "--merge-type", "home"},
         "--merge-type: not with --fields, which names the columns printed (name those of the "
         "home address in it)"},
        {"--header neither yes nor no",
         "Name\nA\n",
         {"--header", "1"},
         "--header: \"1\" is not yes or no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const Printed printed = print_merge(dir, c.bytes, c.options);
        EXPECT_EQ(printed.run.status, 2);
        EXPECT_EQ(printed.run.err, "qlprint: " + c.err + "\n");
        EXPECT_FALSE(file_exists(printed.pdf));
    }
    ScratchDir dir;
    write_file(dir.file("name.fil"), label_job({{"A", "", ""}}));
    EXPECT_EQ(run_qlprint_binary({"name.fil", "--fields", "1"}, dir.path).err,
              "qlprint: --fields: only with --merge FILE\n");
    EXPECT_EQ(run_qlprint_binary({"name.fil", "--header", "yes"}, dir.path).err,
              "qlprint: --header: only with --merge FILE\n");
    EXPECT_EQ(run_qlprint_binary({"--merge"}, dir.path).err,
              "qlprint: --merge: no file named (FILE, or - for standard input)\n");
    EXPECT_EQ(run_qlprint_binary({"--merge", "none.csv"}, dir.path).err,
              "qlprint: none.csv: No such file or directory\n");
}

} // namespace
