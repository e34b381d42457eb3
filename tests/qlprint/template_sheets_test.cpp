// Template sheets out of the ordinary: several layouts on one sheet,
// filled in reading order (every such template of the database checked
// in-process, one printed and read back), a layout listed twice, layouts
// a little over the page's edge, and merged addresses inside CD and oval
// labels.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "qlprint/length.h"
#include "qlprint/stock/stock.h"
#include "qlprint/stock/template_database.h"
#include "tests/qlprint/label_outline.h"
#include "tests/qlprint/qlprint_helpers.h"
#include "tests/qlprint/system_templates.h"

namespace {

constexpr double mm = points_per_mm, in = points_per_inch;
constexpr double slack = 0.01; // pdftotext's rounding, in points

// The cells one layout after the other, as the template lists them.
std::vector<Cell> listed_order(const Stock& stock) {
    std::vector<Cell> cells;
    for (const Grid& grid : stock.grids)
        for (int row = 0; row < grid.rows; ++row)
            for (int column = 0; column < grid.columns; ++column)
                cells.push_back({grid.left + column * grid.pitch_x, grid.top + row * grid.pitch_y,
                                 stock.label_width, stock.label_height});
    return cells;
}

// Every template of several layouts: no cell comes after one below its
// row, and on one row (tops within half a millimetre) each is right of
// those before it; label numbers and +sl count the same cells.
TEST(QlprintTemplateSheets, EveryTemplateOfLayoutsFillsInReadingOrder) {
    if (!have_system_templates()) GTEST_SKIP() << system_templates << " is not installed";
    ScratchDir dir;
    const Database database = load_database(template_places(
        "/usr/share", dir.file(".config").c_str(), dir.file(".cache").c_str(), dir.path.c_str()));
    int several = 0, reordered = 0;
    for (const Stock& stock : database.stocks) {
        if (stock.grids.size() < 2 || !stock.alias_of.empty()) continue;
        SCOPED_TRACE(stock.name);
        ++several;
        const std::vector<Cell> cells = sheet_cells(stock);
        ASSERT_EQ(static_cast<int>(cells.size()), labels_per_sheet(stock));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Cell own = cell_of(stock, static_cast<int>(i));
            EXPECT_TRUE(own.x == cells[i].x && own.y == cells[i].y) << "cell " << i + 1;
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_GE(cells[i].y, cells[j].y - 0.5 * mm) << j + 1 << " before " << i + 1;
                if (std::abs(cells[i].y - cells[j].y) <= 0.1 * mm) {
                    EXPECT_GT(cells[i].x, cells[j].x) << j + 1 << " before " << i + 1;
                }
            }
        }
        const std::vector<Cell> listed = listed_order(stock);
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (listed[i].x != cells[i].x || listed[i].y != cells[i].y) {
                ++reordered;
                break;
            }
    }
    std::printf("templates of several layouts: %d, %d of them filled otherwise than one layout "
                "after the other\n",
                several, reordered);
    RecordProperty("several_layouts", several);
    RecordProperty("reordered", reordered);
    EXPECT_GT(reordered, 0);
}

// Label n's words: "Ln", so each word tells its label; a line long enough
// that the size stays small, where the words keep together.
std::vector<std::vector<std::string>> numbered_labels(int count) {
    std::vector<std::vector<std::string>> labels;
    for (int n = 1; n <= count; ++n) {
        const std::string word = 'L' + std::to_string(n);
        labels.push_back({word + " " + word + " " + word + " " + word, word});
    }
    return labels;
}

// The label a word tells: its number, or 0 for a word that is not "Ln".
int label_of(const PdfWord& word) {
    if (word.text.size() < 2 || word.text[0] != 'L' ||
        word.text.find_first_not_of("0123456789", 1) != std::string::npos)
        return 0;
    return std::stoi(word.text.substr(1));
}

bool inside(const PdfWord& word, const Cell& cell) {
    return word.x_min >= cell.x - slack && word.x_max <= cell.x + cell.width + slack &&
           word.y_min >= cell.y - slack && word.y_max <= cell.y + cell.height + slack;
}

// JAC F-3070: two layouts of 2 x 6, side by side; a row of the sheet is
// four labels across both, and +sl 13 is the first of the fourth row.
TEST(QlprintTemplateSheets, TwoLayoutsSideBySideReadAcross) {
    if (!have_system_templates()) GTEST_SKIP() << system_templates << " is not installed";
    // The XML's figures: x0 2.4 mm and 163.9 mm, y0 15.1 mm, dx 75, dy 35.
    const auto cell = [](int row, int column) {
        const double x0 = column < 2 ? 2.4 : 163.9;
        return Cell{(x0 + 75 * (column % 2)) * mm, (15.1 + 35 * row) * mm, 70 * mm, 30 * mm};
    };
    ScratchDir dir;
    write_file(dir.file("name.fil"), label_job(numbered_labels(24)));
    const RunResult full =
        run_qlprint_binary({"name.fil", "+st", "JAC F-3070"}, dir.path, "", system_data);
    ASSERT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(full.err, "");
    std::map<int, int> words_of;
    for (const PdfWord& word : pdf_words(dir.file("labels.pdf"))) {
        const int n = label_of(word);
        ASSERT_TRUE(n >= 1 && n <= 24) << word.text;
        ++words_of[n];
        EXPECT_TRUE(inside(word, cell((n - 1) / 4, (n - 1) % 4)))
            << word.text << " at " << word.x_min << "," << word.y_min;
    }
    EXPECT_EQ(words_of.size(), 24u);

    ScratchDir start_dir;
    write_file(start_dir.file("name.fil"), label_job(numbered_labels(2)));
    const RunResult started = run_qlprint_binary({"name.fil", "+st", "JAC F-3070", "+sl", "13"},
                                                 start_dir.path, "", system_data);
    ASSERT_EQ(started.status, 0) << started.err;
    const std::vector<PdfWord> words = pdf_words(start_dir.file("labels.pdf"));
    ASSERT_EQ(words.size(), 10u);
    for (const PdfWord& word : words)
        EXPECT_TRUE(inside(word, word.text == "L1" ? cell(3, 0) : cell(3, 1))) << word.text;
}

// Stocks that print with a word or without: a layout listed twice is one
// layout; a layout 1.3 or 1.5 mm over the page's edge prints, said, its
// text on the paper and in its cells.
TEST(QlprintTemplateSheets, SheetsOnceRefusedPrint) {
    if (!have_system_templates()) GTEST_SKIP() << system_templates << " is not installed";
    const struct {
        const char* name;
        int labels;
        const char* err;
    } cases[] = {
        {"Sattleford VM-6356", 5, ""},
        {"Sattleford VM-6700", 5, ""},
        {"JAC 10542", 14,
         "qlprint: JAC 10542: its labels stand 1.3 mm over the bottom edge of the page, as its "
         "layout has them; the text inside their margins stays on the paper\n"},
        {"PEARL VM-5217", 4,
         "qlprint: PEARL VM-5217: its labels stand 1.5 mm over the right edge of the page, as "
         "its layout has them; the text inside their margins stays on the paper\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // One label more than a sheet holds: a second sheet, label 1's cell.
        write_file(dir.file("name.fil"), label_job(numbered_labels(c.labels + 1)));
        const RunResult run =
            run_qlprint_binary({"name.fil", "+st", c.name}, dir.path, "", system_data);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.err);
        const PdfText text = pdf_text(dir.file("labels.pdf"));
        ASSERT_EQ(text.pages.size(), 2u);
        std::map<int, PdfWord> first;
        for (const PdfWord& word : text.words) {
            const PdfPageSize& page = text.pages[static_cast<std::size_t>(word.page - 1)];
            EXPECT_TRUE(word.x_min >= -slack && word.y_min >= -slack &&
                        word.x_max <= page.width + slack && word.y_max <= page.height + slack)
                << word.text << " at " << word.x_max << "," << word.y_max;
            EXPECT_GT(label_of(word), 0) << word.text;
            first.emplace(label_of(word), word);
        }
        EXPECT_EQ(first.size(), static_cast<std::size_t>(c.labels + 1));
        EXPECT_EQ(first.at(c.labels + 1).page, 2);
        EXPECT_NEAR(first.at(c.labels + 1).x_min, first.at(1).x_min, slack);
    }
}

// A merge sizes each label for itself: on a CD and an oval its lines
// stay inside the shape less its margin, whatever their length.
TEST(QlprintTemplateSheets, MergedAddressesStayInsideShapedLabels) {
    if (!have_system_templates()) GTEST_SKIP() << system_templates << " is not installed";
    const std::string csv = "Name,Street,City,Postal Code\r\n"
                            "Al,1 Rd,Ely,CB7 4DL\r\n"
                            "Maximiliane Wolkenstein,Hauptstrasse 123,"
                            "Garmisch-Partenkirchen,82467\r\n"
                            "Jo Bloggs,22 Acacia Avenue,Springfield,97477\r\n";
    const struct {
        const char* name;
        Outline outline;
        double margin, disc, hole;
        std::vector<Cell> cells; // of a page, from the XML
    } cases[] = {
        {"Avery L6043",
         Outline::cd,
         3.2 * mm,
         58.7 * mm,
         20.6 * mm,
         {{46 * mm, 21.8 * mm, 117.4 * mm, 117.4 * mm},
          {46 * mm, 158.8 * mm, 117.4 * mm, 117.4 * mm}}},
        {"Begalabel V-200",
         Outline::ellipse,
         0,
         0,
         0,
         {{1 * in, 0.5 * in, 2 * in, 1 * in},
          {3.25 * in, 0.5 * in, 2 * in, 1 * in},
          {5.5 * in, 0.5 * in, 2 * in, 1 * in}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir.file("addresses.csv"), csv);
        const RunResult run = run_qlprint_binary({"--merge", "addresses.csv", "+st", c.name},
                                                 dir.path, "", system_data);
        ASSERT_EQ(run.status, 0) << run.err;
        const PdfText text = pdf_text(dir.file("labels.pdf"));
        ASSERT_FALSE(text.pages.empty());
        const LabelOutline label{
            c.outline, c.margin, c.disc, c.hole, 0, text.pages[0].width, text.pages[0].height};
        for (const PdfWord& word : text.words) {
            const double x = (word.x_min + word.x_max) / 2, y = (word.y_min + word.y_max) / 2;
            const Cell* own = nullptr;
            for (const Cell& cell : c.cells)
                if (x >= cell.x && x <= cell.x + cell.width && y >= cell.y &&
                    y <= cell.y + cell.height)
                    own = &cell;
            ASSERT_TRUE(own) << word.text << " is in no label";
            EXPECT_EQ(misplaced({word.x_min, word.y_min, word.x_max, word.y_max}, label,
                                {own->x, own->y, own->x + own->width, own->y + own->height}),
                      "")
                << word.text;
        }
        EXPECT_GE(text.words.size(), 12u);
    }
}

} // namespace
