// The label designer's template database, printed end to end: labels
// where the templates' own XML figures put them (every cell, round, oval
// and CD shapes, a sheet of two grids, aliases, a user's continuous roll),
// and the calibration outlines of shaped labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sys/stat.h>

#include "qlprint/length.h"
#include "tests/qlprint/label_outline.h"
#include "tests/qlprint/qlprint_helpers.h"
#include "tests/qlprint/system_templates.h"

namespace {

constexpr double in = points_per_inch, mm = points_per_mm;
constexpr double slack = 0.01; // pdftotext's rounding, in points

// A <Layout> element's figures.
struct XmlLayout {
    int nx, ny;
    double x0, y0, dx, dy;
};

// What a template's XML says, in points.
struct Sheet {
    const char* name;      // as +st names it
    const char* page_size; // as pdfinfo says it
    double page_width, page_height;
    Outline outline;
    double width, height; // the label's bounding box
    double margin;        // Markup-margin: no text nearer a shaped label's edge
    double disc, hole;    // a CD label's radii
    std::vector<XmlLayout> layouts;
};

struct Box {
    double x, y, width, height;
};

// The cells in reading order, whichever layout each is of: by their tops
// down the page, then from the left (the XML's rows are a label apart,
// far more than its figures' rounding).
std::vector<Box> cells_of(const Sheet& sheet) {
    std::vector<Box> cells;
    for (const XmlLayout& layout : sheet.layouts)
        for (int row = 0; row < layout.ny; ++row)
            for (int column = 0; column < layout.nx; ++column)
                cells.push_back({layout.x0 + column * layout.dx, layout.y0 + row * layout.dy,
                                 sheet.width, sheet.height});
    std::sort(cells.begin(), cells.end(), [](const Box& a, const Box& b) {
        return std::abs(a.y - b.y) > 0.5 * mm ? a.y < b.y : a.x < b.x;
    });
    return cells;
}

// Label n's lines: every word is "Ln", so each word tells its label.
std::vector<std::string> numbered_label(int n) {
    const std::string word = 'L' + std::to_string(n);
    return {word + " " + word + " " + word, word + " " + word, word};
}
constexpr std::size_t words_per_label = 6;

// A database template printed full, one label a cell: each label's words
// inside the cell and shape the XML gives, and on the page.
TEST(QlprintTemplates, EveryLabelInTheCellTheXmlGives) {
    if (!have_system_templates()) GTEST_SKIP() << system_templates << " is not installed";
    const char* const letter = "612 x 792 pts (letter)";
    const char* const a4 = "595.276 x 841.89 pts (A4)";
    const double lw = 612, lh = 792, aw = 595.276, ah = 841.89;
    const Sheet sheets[] = {
        // US Letter, 80 small labels.
        {"Avery 5167",
         letter,
         lw,
         lh,
         Outline::rectangle,
         1.75 * in,
         0.5 * in,
         0.0625 * in,
         0,
         0,
         {{4, 20, 0.28125 * in, 0.5 * in, 2.0625 * in, 0.5 * in}}},
        // A4 in bare points, the cells touching both sides of the page.
        {"Zweckform 3475",
         a4,
         aw,
         ah,
         Outline::rectangle,
         198.570,
         102.121,
         0,
         0,
         0,
         {{3, 8, 0, 12.566, 198.570, 102.121}}},
        // An alias of a database template: L7651 is 8651.
        {"Avery L7651",
         a4,
         aw,
         ah,
         Outline::rectangle,
         108,
         60.09,
         5,
         0,
         0,
         {{5, 13, 13.32, 30.90, 115.09, 60.09}}},
        // An alias of a built-in stock: 8160 is 5160.
        {"Avery 8160",
         letter,
         lw,
         lh,
         Outline::rectangle,
         2.625 * in,
         1 * in,
         0.0625 * in,
         0,
         0,
         {{3, 10, 0.15625 * in, 0.5 * in, 2.78125 * in, 1 * in}}},
        {"Avery 5194",
         letter,
         lw,
         lh,
         Outline::round,
         2.5 * in,
         2.5 * in,
         0.0625 * in,
         0,
         0,
         {{3, 4, 0.21 * in, 0.425 * in, 2.75 * in, 2.515 * in}}},
        {"Begalabel V-200",
         letter,
         lw,
         lh,
         Outline::ellipse,
         2 * in,
         1 * in,
         0,
         0,
         0,
         {{3, 9, 1 * in, 0.5 * in, 2.25 * in, 1.125 * in}}},
        // CDs in two layouts: two down the left, one between them at the
        // right, second in reading order.
        {"Begalabel M-600 (medium)",
         letter,
         lw,
         lh,
         Outline::cd,
         4.52 * in,
         4.52 * in,
         0,
         2.26 * in,
         0.814 * in,
         {{1, 2, 0.25 * in, 0.25 * in, 0, 5.98 * in}, {1, 1, 3.729 * in, 3.24 * in, 0, 0}}},
        // A CD cut to a card 171 points wide.
        {"Neato HandiCD-R",
         letter,
         lw,
         lh,
         Outline::cd,
         171,
         216,
         5,
         108,
         58,
         {{3, 3, 36.5, 54, 184.5, 234}}},
        {"Avery L6043",
         a4,
         aw,
         ah,
         Outline::cd,
         117.4 * mm,
         117.4 * mm,
         3.2 * mm,
         58.7 * mm,
         20.6 * mm,
         {{1, 2, 46 * mm, 21.8 * mm, 123.75 * mm, 137 * mm}}},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        const std::vector<Box> cells = cells_of(sheet);
        std::vector<std::vector<std::string>> labels;
        for (std::size_t n = 1; n <= cells.size(); ++n)
            labels.push_back(numbered_label(static_cast<int>(n)));
        ScratchDir dir;
        write_file(dir.file("name.fil"), label_job(labels));
        const RunResult run =
            run_qlprint_binary({"name.fil", "+st", sheet.name}, dir.path, "", system_data);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const PdfInfo info = pdf_info(dir.file("labels.pdf"));
        EXPECT_EQ(info.pages, 1);
        EXPECT_EQ(info.page_size, sheet.page_size);
        std::map<std::size_t, std::size_t> words_of;
        for (const PdfWord& word : pdf_words(dir.file("labels.pdf"))) {
            const std::size_t n = std::stoul(word.text.substr(1));
            ASSERT_TRUE(word.text[0] == 'L' && n >= 1 && n <= cells.size()) << word.text;
            ++words_of[n];
            const Box& cell = cells[n - 1];
            EXPECT_EQ(misplaced({word.x_min, word.y_min, word.x_max, word.y_max},
                                {sheet.outline, sheet.margin, sheet.disc, sheet.hole, 0,
                                 sheet.page_width, sheet.page_height},
                                {cell.x, cell.y, cell.x + cell.width, cell.y + cell.height}),
                      "")
                << "label " << n;
        }
        EXPECT_EQ(words_of.size(), cells.size());
        for (const auto& [n, count] : words_of)
            EXPECT_EQ(count, words_per_label) << "label " << n;
    }
}

// A file of the user's own templates, where the run in dir reads them.
void write_user_templates(const ScratchDir& dir, const std::string& xml) {
    for (const char* folder : {".config", ".config/libglabels", ".config/libglabels/templates"})
        mkdir(dir.file(folder).c_str(), 0700);
    write_file(dir.file(".config/libglabels/templates/mine.template"), xml);
}

// A user's own continuous roll: one label a page, 62 mm wide, as long as
// its lines and never shorter than the template's least length.
TEST(QlprintTemplates, AUsersContinuousRoll) {
    ScratchDir dir;
    write_user_templates(dir,
                         "<?xml version=\"1.0\"?>\n"
                         "<Glabels-templates>\n"
                         "  <Template brand=\"Test\" part=\"R62\" size=\"roll\" width=\"62mm\"\n"
                         "            _description=\"Continuous 62mm\">\n"
                         "    <Meta category=\"label\"/>\n"
                         "    <Label-continuous id=\"0\" width=\"62mm\" min_height=\"20mm\"\n"
                         "                      max_height=\"500mm\" default_height=\"29mm\">\n"
                         "      <Markup-margin size=\"1.5mm\"/>\n"
                         "      <Layout nx=\"1\" ny=\"1\" x0=\"0\" y0=\"0\" dx=\"0\" dy=\"0\"/>\n"
                         "    </Label-continuous>\n"
                         "  </Template>\n"
                         "</Glabels-templates>\n");
    write_file(
        dir.file("name.fil"),
        label_job(
            {{"One line"}, {"Three", "lines", "here"}, {"Two", "lines"}, {"Once more", "", ""}}));
    const RunResult run = run_qlprint_binary({"name.fil", "+st", "Test R62"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const PdfText text = pdf_text(dir.file("labels.pdf"));
    ASSERT_EQ(text.pages.size(), 4u);
    for (const PdfPageSize& page : text.pages) {
        EXPECT_NEAR(page.width, 62 * mm, slack);
        EXPECT_GE(page.height, 20 * mm - slack);
        EXPECT_LE(page.height, 500 * mm);
    }
    const double one = text.pages[0].height, three = text.pages[1].height,
                 two = text.pages[2].height;
    EXPECT_GT(three, two);
    EXPECT_GE(two, one);
    EXPECT_NEAR(text.pages[3].height, one, slack);
    std::map<int, std::vector<std::string>> on_page;
    for (const PdfWord& word : text.words) {
        on_page[word.page].push_back(word.text);
        const PdfPageSize& page = text.pages[static_cast<std::size_t>(word.page - 1)];
        EXPECT_GE(word.x_min, 0) << word.text;
        EXPECT_GE(word.y_min, 1.5 * mm - slack) << word.text;
        EXPECT_LE(word.x_max, page.width) << word.text;
        EXPECT_LE(word.y_max, page.height - 1.5 * mm + slack) << word.text;
    }
    EXPECT_EQ(on_page[2], (std::vector<std::string>{"Three", "lines", "here"}));
    EXPECT_EQ(on_page[4], (std::vector<std::string>{"Once", "more"}));
}

// An alias prints as its template does, margins and all, whether the
// database is read from its files, written to the cache or read back from
// it: here an alias of a roll whose printer needs 3 mm at the label's ends.
TEST(QlprintTemplates, AnAliasPrintsAsItsTemplateFromTheCacheAndWithout) {
    ScratchDir dir;
    write_user_templates(dir,
                         "<?xml version=\"1.0\"?>\n"
                         "<Glabels-templates>\n"
                         "  <Template brand=\"Brother\" part=\"DK-99209\" equiv=\"DK-11209\"/>\n"
                         "</Glabels-templates>\n");
    write_file(dir.file("name.fil"), label_job({{"Ann Example", "1 Long Road", "Springfield"}}));
    const auto words_of = [&](const std::string& stock, const EnvVars& env) {
        const RunResult run = run_qlprint_binary({"name.fil", "+st", stock}, dir.path, "", env);
        EXPECT_EQ(run.status, 0) << stock << run.err;
        std::string words;
        for (const PdfWord& word : pdf_words(dir.file("labels.pdf")))
            words += word.text + " " + std::to_string(word.x_min) + " " +
                     std::to_string(word.y_min) + "\n";
        return words;
    };
    const std::string template_words = words_of("Brother DK-11209", {});
    ASSERT_FALSE(template_words.empty());
    // Relative cache places are ignored: no cache at all.
    const EnvVars no_cache = {{"XDG_CACHE_HOME", "cache"}, {"HOME", "home"}};
    EXPECT_EQ(words_of("Brother DK-99209", no_cache), template_words);
    struct stat status {};
    EXPECT_NE(stat(dir.file(".cache/qlprint/templates").c_str(), &status), 0);
    EXPECT_EQ(words_of("Brother DK-99209", {}), template_words); // the cache written
    ASSERT_EQ(stat(dir.file(".cache/qlprint/templates").c_str(), &status), 0);
    EXPECT_EQ(words_of("Brother DK-99209", {}), template_words); // and read back
}

// The calibration page of CD sheets: every disc and every hole drawn where
// the XML puts them, and a cut disc's straight edges; nothing between.
TEST(QlprintTemplates, TheCalibrationOutlinesOfCds) {
    if (!have_system_templates()) GTEST_SKIP() << system_templates << " is not installed";
    const struct {
        const char* name;
        double width, height, disc, hole;
        std::vector<XmlLayout> layouts;
    } cases[] = {
        {"Begalabel M-600 (medium)",
         4.52 * in,
         4.52 * in,
         2.26 * in,
         0.814 * in,
         {{1, 2, 0.25 * in, 0.25 * in, 0, 5.98 * in}, {1, 1, 3.729 * in, 3.24 * in, 0, 0}}},
        {"Neato HandiCD-R", 171, 216, 108, 58, {{3, 3, 36.5, 54, 184.5, 234}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const RunResult run = run_calibration(dir, c.name);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(pdf_info(dir.file("cal.pdf")).page_size, "612 x 792 pts (letter)");
        const Picture picture = rendered(dir, "cal.pdf");
        const Sheet sheet{c.name,   "", 0,      0,      Outline::cd, c.width,
                          c.height, 0,  c.disc, c.hole, c.layouts};
        int index = 0;
        for (const Box& cell : cells_of(sheet)) {
            const std::string what = "cell " + std::to_string(++index);
            const double cx = cell.x + cell.width / 2, cy = cell.y + cell.height / 2;
            // The disc at its top and bottom, inside the cut.
            EXPECT_LT(picture.darkest_near(cx, cy - c.disc), 160) << what << " disc top";
            EXPECT_LT(picture.darkest_near(cx, cy + c.disc), 160) << what << " disc bottom";
            for (const double side : {-1.0, 1.0}) {
                EXPECT_LT(picture.darkest_near(cx + side * c.hole, cy), 160) << what << " hole";
                EXPECT_LT(picture.darkest_near(cx, cy + side * c.hole), 160) << what << " hole";
                // The label's side: the disc's, or the straight cut.
                const double edge = std::min(c.disc, c.width / 2);
                EXPECT_LT(picture.darkest_near(cx + side * edge, cy), 160) << what << " side";
                EXPECT_GT(picture.darkest_near(cx + side * (c.hole + edge) / 2, cy), 240)
                    << what << " between";
            }
            EXPECT_GT(picture.darkest_near(cx, cy), 240) << what << " centre";
        }
    }
}

} // namespace
