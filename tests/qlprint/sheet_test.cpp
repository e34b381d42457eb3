// Labels on sheets, read back from the PDF: each label in its cell in
// reading order from the start cell, the left margin inside the cell, new
// sheets as the cells run out, and the printer's offsets moving everything.
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

#include "qlprint/length.h"
#include "qlprint/stock/stock.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

constexpr double mm = points_per_mm;

// count labels whose first words are "N1", "N2", ...
std::string numbered_job(int count) {
    std::vector<std::vector<std::string>> labels;
    for (int i = 1; i <= count; ++i)
        labels.push_back({'N' + std::to_string(i) + " Street", "Town", "Zip"});
    return label_job(labels);
}

// Each label's first word, by its number.
std::map<int, PdfWord> first_words(const std::string& pdf) {
    std::map<int, PdfWord> found;
    for (const PdfWord& word : pdf_words(pdf))
        if (word.text.size() > 1 && word.text[0] == 'N')
            found[std::stoi(word.text.substr(1))] = word;
    return found;
}

struct Printed {
    RunResult run;
    std::string pdf;
};

Printed print(const ScratchDir& dir, int labels, const std::vector<std::string>& options,
              const EnvVars& env = {}) {
    write_file(dir.file("name.fil"), numbered_job(labels));
    std::vector<std::string> args{"name.fil"};
    args.insert(args.end(), options.begin(), options.end());
    return {run_qlprint_binary(args, dir.path, "", env), dir.file("labels.pdf")};
}

bool inside(const PdfWord& word, const Cell& cell) {
    return word.x_min >= cell.x && word.x_max <= cell.x + cell.width && word.y_min >= cell.y &&
           word.y_max <= cell.y + cell.height;
}

// qlabels' own command with the stock from outside it: +pl 1i is the
// cell's height, so nothing is said.
TEST(QlprintSheet, FiveLabelsFromCellFourteen) {
    ScratchDir dir;
    const Printed printed =
        print(dir, 5, {"+fo", "DejaVu Sans", "+pl", "1i", "+lm", ".25i", "-tm", "-bm"},
              {{"QLPRINT_STOCK", "5160"}, {"QLPRINT_START", "14"}});
    ASSERT_EQ(printed.run.status, 0) << printed.run.err;
    EXPECT_EQ(printed.run.err, "");
    const PdfInfo info = pdf_info(printed.pdf);
    EXPECT_EQ(info.pages, 1);
    EXPECT_EQ(info.page_size, "612 x 792 pts (letter)");
    const Stock& stock = *find_stock("5160");
    const std::map<int, PdfWord> words = first_words(printed.pdf);
    ASSERT_EQ(words.size(), 5u);
    for (const auto& [number, word] : words) {
        const Cell cell = cell_of(stock, 13 + number - 1);
        EXPECT_NEAR(word.x_min, cell.x + 18, 1) << "label " << number;
        EXPECT_TRUE(inside(word, cell)) << "label " << number;
    }
}

TEST(QlprintSheet, ANewSheetWhenTheCellsRunOut) {
    ScratchDir dir;
    const Printed printed = print(dir, 35, {"+st", "L7160"});
    ASSERT_EQ(printed.run.status, 0) << printed.run.err;
    EXPECT_EQ(pdf_info(printed.pdf).pages, 2);
    int on_page[3] = {};
    const Stock& stock = *find_stock("L7160");
    for (const auto& [number, word] : first_words(printed.pdf)) {
        ++on_page[word.page];
        EXPECT_EQ(word.page, number <= 21 ? 1 : 2) << "label " << number;
        EXPECT_TRUE(inside(word, cell_of(stock, (number - 1) % 21))) << "label " << number;
    }
    EXPECT_EQ(on_page[1], 21);
    EXPECT_EQ(on_page[2], 14);
}

// The offsets move every label on every page, the same amount.
TEST(QlprintSheet, OffsetsMoveEveryBox) {
    ScratchDir plain_dir, moved_dir;
    const Printed plain = print(plain_dir, 25, {"+st", "5161", "+sl", "19"});
    const Printed moved =
        print(moved_dir, 25, {"+st", "5161", "+sl", "19", "+xo", "2m", "+yo", "-2m"});
    ASSERT_EQ(moved.run.status, 0) << moved.run.err;
    const std::map<int, PdfWord> before = first_words(plain.pdf), after = first_words(moved.pdf);
    ASSERT_EQ(before.size(), 25u);
    ASSERT_EQ(after.size(), 25u);
    EXPECT_EQ(after.at(3).page, 2);
    for (const auto& [number, word] : after) {
        EXPECT_NEAR(word.x_min - before.at(number).x_min, 2 * mm, 0.01) << number;
        EXPECT_NEAR(word.y_min - before.at(number).y_min, -2 * mm, 0.01) << number;
    }

    // On the roll too, page after page.
    ScratchDir roll_dir;
    const Printed roll = print(roll_dir, 2, {"+yo", "1m"}, {{"QLPRINT_OFFSET", "9p 0"}});
    const std::map<int, PdfWord> rolled = first_words(roll.pdf);
    ASSERT_EQ(rolled.size(), 2u);
    for (const auto& [number, word] : rolled) {
        EXPECT_EQ(word.page, number);
        EXPECT_NEAR(word.x_min, 18 + 9, 1) << number;
    }
}

// One size for the whole job, fitted to the cell; +pw, which the cell
// overrides, is named once, the print command's own +pl 1i not at all.
TEST(QlprintSheet, TheCellDecidesTheSize) {
    ScratchDir dir;
    // Written directly: the label program's lines are never this long.
    write_file(dir.file("name.fil"),
               "Wide\r\n\r\n\r\n\\v+.09i\r\n"
               "Wide and a great deal wider than that\r\n\r\n\r\n\\v+.09i\r\n");
    const RunResult run = run_qlprint_binary(
        {"name.fil", "+st", "L7163", "+pw", "8i", "+pl", "1i", "-tm", "-bm"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "qlprint: +pw is ignored on L7163: its labels are 3.90 in x 1.50 in, with "
                       "margins of 0.25 in at the sides\n");
    const Stock& stock = *find_stock("L7163");
    std::vector<PdfWord> wides;
    double right = 0;
    for (const PdfWord& word : pdf_words(dir.file("labels.pdf"))) {
        if (word.text == "Wide") wides.push_back(word);
        if (word.text == "that") right = word.x_max;
    }
    ASSERT_EQ(wides.size(), 2u);
    EXPECT_NEAR(wides[0].y_max - wides[0].y_min, wides[1].y_max - wides[1].y_min, 0.01);
    const Cell second = cell_of(stock, 1);
    EXPECT_LE(right, second.x + second.width - 18 + 0.5);
    EXPECT_GT(right, second.x + second.width - 18 - 10); // the size fills the line
}

// The room to print in is the cell's: a page width or margin that would
// leave none on the roll does not count on a sheet, where the cell's
// margins are qlprint's own.
TEST(QlprintSheet, TheCellsRoomCounts) {
    ScratchDir dir;
    write_file(dir.file("name.fil"), numbered_job(1));
    const RunResult ignored =
        run_qlprint_binary({"name.fil", "+st", "5160", "+pw", ".5i", "+lm", "1.5i"}, dir.path);
    EXPECT_EQ(ignored.status, 0) << ignored.err;
    EXPECT_EQ(ignored.err, "qlprint: +pw and +lm are ignored on 5160: its labels are 2.62 in x "
                           "1.00 in, with margins of 0.25 in at the sides\n");
    const std::vector<PdfWord> words = pdf_words(dir.file("labels.pdf"));
    ASSERT_FALSE(words.empty());
    EXPECT_NEAR(words[0].x_min, cell_of(*find_stock("5160"), 0).x + 18, 0.5);
    const RunResult roll = run_qlprint_binary({"name.fil", "+pw", ".5i", "+lm", ".5i"}, dir.path);
    EXPECT_EQ(roll.status, 2);
    EXPECT_EQ(roll.err, "qlprint: +lm: a left margin of 0.50 in leaves no room on a page 0.50 in "
                        "wide\n");
}

// No label leaves the paper: a cell moved off the sheet (on the roll, the
// room inside the margins moved off the label) prints nothing and names
// the first such label, how far and the offset that did it.
TEST(QlprintSheet, ALabelOffThePaperPrintsNothing) {
    const struct {
        std::vector<std::string> options;
        int labels;
        std::string err; // empty: printed
    } cases[] = {
        {{"+st", "5160", "+yo", "20i"},
         3,
         "qlprint: label 1 (cell 1 of 5160) would be 10.50 in off the sheet at the bottom: +yo "
         "\"20i\" moves it 20.00 in down; nothing printed\n"},
        {{"+st", "5160", "+xo", "-1i"},
         3,
         "qlprint: label 1 (cell 1 of 5160) would be 0.81 in off the sheet at the left: +xo "
         "\"-1i\" moves it 1.00 in left; nothing printed\n"},
        // A bare number is inches, and the message says so.
        {{"+st", "5160", "+yo", "20"},
         1,
         "qlprint: label 1 (cell 1 of 5160) would be 10.50 in off the sheet at the bottom: +yo "
         "\"20\" moves it 20.00 in down (a number without a unit is read as inches); nothing "
         "printed\n"},
        // The right column from the start label: the first label is off.
        {{"+st", "5160", "+sl", "3", "+xo", ".2"},
         2,
         "qlprint: label 1 (cell 3 of 5160) would be 0.01 in off the sheet at the right: +xo "
         "\".2\" moves it 0.20 in right (a number without a unit is read as inches); nothing "
         "printed\n"},
        // Only the cells the job uses count: label 3 is the first in the
        // right column.
        {{"+st", "5160", "+xo", ".2"},
         3,
         "qlprint: label 3 (cell 3 of 5160) would be 0.01 in off the sheet at the right: +xo "
         "\".2\" moves it 0.20 in right (a number without a unit is read as inches); nothing "
         "printed\n"},
        {{"+st", "5160", "+xo", ".2"}, 2, ""},
        // 15.15 mm from the top of an A4 sheet.
        {{"+st", "L7160", "+yo", "-16m"},
         1,
         "qlprint: label 1 (cell 1 of L7160) would be 0.03 in off the sheet at the top: +yo "
         "\"-16m\" moves it 0.63 in up; nothing printed\n"},
        {{"+st", "L7160", "+yo", "-15m"}, 1, ""},
        {{"+st", "L7160", "+yo", "-16m", "+sl", "4"}, 1, ""},
        {{"+yo", "2m"},
         1,
         "qlprint: label 1 (its room inside the margins) would be 0.02 in off the page at the "
         "bottom: +yo \"2m\" moves it 0.08 in down; nothing printed\n"},
        {{"+yo", "-1m", "+lm", ".5i", "-tm", "-bm"},
         1,
         "qlprint: label 1 (its room inside the margins) would be 0.04 in off the page at the "
         "top: +yo \"-1m\" moves it 0.04 in up; nothing printed\n"},
        {{"+xo", "-.5i", "+lm", ".5i", "-tm", "-bm"}, 1, ""},
        // A die-cut roll's label is its page: no sheet to leave.
        {{"+st", "Dymo 30252", "+yo", "2i"},
         1,
         "qlprint: label 1 would be 2.00 in off its Dymo 30252 label at the bottom: +yo \"2i\" "
         "moves it 2.00 in down; nothing printed\n"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        write_file(dir.file("labels.pdf"), "%PDF-1.5 the last job\n");
        const Printed printed = print(dir, c.labels, c.options);
        std::string what;
        for (const std::string& option : c.options)
            what += option + " ";
        if (c.err.empty()) {
            EXPECT_EQ(printed.run.status, 0) << what << printed.run.err;
            EXPECT_EQ(printed.run.err, "") << what;
            EXPECT_EQ(first_words(printed.pdf).size(), static_cast<std::size_t>(c.labels)) << what;
            continue;
        }
        EXPECT_EQ(printed.run.status, 2) << what;
        EXPECT_EQ(printed.run.err, c.err) << what;
        EXPECT_TRUE(read_file(printed.pdf) == "%PDF-1.5 the last job\n") << what;
        EXPECT_EQ(directory_entries(dir.path).size(), 2u) << what;
    }
}

// The text block at the top, centre or bottom of its label: centre by
// default on sheets, top on the roll; +va over QLPRINT_VALIGN over the file.
TEST(QlprintSheet, TheTextSitsWhereTheAlignmentSays) {
    const struct {
        std::vector<std::string> options;
        EnvVars env;
        const char* conf;
        const char* where; // "top", "centre", "bottom"
    } cases[] = {
        {{"+st", "5163"}, {}, nullptr, "centre"},
        {{"+st", "5163", "+va", "top"}, {{"QLPRINT_VALIGN", "bottom"}}, nullptr, "top"},
        {{"+st", "5163"}, {{"QLPRINT_VALIGN", "bottom"}}, "valign = top\n", "bottom"},
        {{"+st", "5163"}, {}, "valign = center\n", "centre"},
        {{"+pl", "2i"}, {}, nullptr, "top"},
        {{"+pl", "2i", "+va", "centre"}, {}, nullptr, "centre"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        if (c.conf) {
            mkdir(dir.file(".config").c_str(), 0755);
            mkdir(dir.file(".config/qlprint").c_str(), 0755);
            write_file(dir.file(".config/qlprint/qlprint.conf"), c.conf);
        }
        // One line in a label two inches high, at a fixed size.
        write_file(dir.file("name.fil"), label_job({{"Middle"}}));
        std::vector<std::string> args{"name.fil", "+fo", "DejaVu Sans 12"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = run_qlprint_binary(args, dir.path, "", c.env);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<PdfWord> words = pdf_words(dir.file("labels.pdf"));
        ASSERT_EQ(words.size(), 1u);
        const double top = c.options[0] == "+st" ? cell_of(*find_stock("5163"), 0).y : 0;
        const double middle = (words[0].y_min + words[0].y_max) / 2 - top;
        const std::string where = c.where;
        // Each alignment puts one edge (or the middle) where it belongs:
        // the room is 2 in less the 1/16 inch margins.
        if (where == "top") {
            EXPECT_NEAR(words[0].y_min - top, 4.5, 1.5) << where;
        } else if (where == "bottom") {
            EXPECT_NEAR(words[0].y_max - top, 144 - 4.5, 1.5) << where;
        } else {
            EXPECT_NEAR(middle, 72, 1.5) << where;
        }
    }
    ScratchDir dir;
    write_file(dir.file("name.fil"), label_job({{"a"}}));
    const RunResult bad = run_qlprint_binary({"name.fil", "+va", "middle"}, dir.path);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "qlprint: +va: \"middle\" is not a vertical alignment (top, centre or "
                       "bottom)\n");
}

} // namespace
