// Labels on sheets, read back from the PDF: each label in its cell in
// reading order from the start cell, the left margin inside the cell, new
// sheets as the cells run out, and the printer's offsets moving everything.
#include <gtest/gtest.h>

#include <map>

#include "qlprint/length.h"
#include "qlprint/stock.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

constexpr double mm = points_per_inch / 25.4;

// count labels whose first words are "N1", "N2", ...
std::string numbered_job(int count) {
    std::vector<std::vector<std::string>> labels;
    for (int i = 1; i <= count; ++i)
        labels.push_back({"N" + std::to_string(i) + " Street", "Town", "Zip"});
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
        EXPECT_NEAR(2 * mm, 5.67, 0.005);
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

} // namespace
