// The label template database as data: templates read from XML as their
// files give them, hostile files skipped with one note, names resolved as
// users write them, and the cache that stands in for the files while they
// are unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#include "qlprint/length.h"
#include "qlprint/stock/stock_names.h"
#include "qlprint/stock/template_cache.h"
#include "qlprint/stock/template_database.h"
#include "qlprint/stock/templates.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

// Stock figures come out in points whatever unit the XML uses, so expectations written in mm or
// inches are multiplied by these. A figure given in points or with no unit, such as the margin
// size="5" below, is compared as it stands.
constexpr double mm = points_per_mm;
constexpr double in = points_per_inch;

// Adds the XML declaration and the root element, 42 characters before the body. The body has to
// bring complete Template elements of its own; the truncated case further down gets its broken
// text by cutting the result of this function.
std::string templates(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<Glabels-templates>\n" + body + "</Glabels-templates>\n";
}

// The text itself is the first argument, and nothing here writes a file at the path given.
TemplateFile parsed(const std::string& body) {
    return parse_template_file(templates(body), "/t/test.xml", {});
}

// One text holds all seven templates, so the indexes into file.stocks below follow their order in
// it. The template that fails stands last and takes no slot, which leaves the other six at 0 to 5.
// A new template belongs after them, or the indexes must move.
TEST(QlprintTemplates, ReadsEveryShapeAndUnit) {
    const TemplateFile file = parsed(R"(
  <Template brand="Avery" part="5167" size="US-Letter" _description="Return Address Labels">
    <Meta category="label"/><Meta category="mail"/>
    <Label-rectangle id="0" width="1.75in" height="0.5in" round="0.0625in">
      <Markup-margin size="0.0625in"/>
      <Layout nx="4" ny="20" x0="0.28125in" y0="0.5in" dx="2.0625in" dy="0.5in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Zweckform" part="3475" size="A4" description="Etiketten">
    <Label-rectangle id="0" width="70mm" height="36mm">
      <Layout nx="3" ny="8" x0="0" y0="4.5mm" dx="70mm" dy="36mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="3274.2" size="US-Letter" _description="Small Round Labels">
    <Label-round id="0" radius="0.75in"><Markup-margin size="5"/>
      <Layout nx="4" ny="5" x0="0.5in" y0="0.75in" dx="2in" dy="2in"/></Label-round>
  </Template>
  <Template brand="X" part="E" size="Other" width="8.5in" height="11in">
    <Label-ellipse id="0" width="3cm" height="12pc">
      <Layout nx="1" ny="1" x0="10pt" y0="10pt"/></Label-ellipse>
  </Template>
  <Template brand="X" part="CD" size="A4">
    <Label-cd id="0" radius="58.5mm" hole="20.5mm" width="110mm" waste="1mm">
      <Markup-margin size="2mm"/>
      <Layout nx="1" ny="1" x0="50mm" y0="20mm"/>
      <Layout nx="1" ny="1" x0="50mm" y0="150mm"/>
    </Label-cd>
  </Template>
  <Template brand="Avery" part="8167" equiv="5167"/>
  <Template brand="X" part="R62" size="roll" width="62mm">
    <Label-continuous id="0" width="62mm" min_height="20mm" max_height="1m" default_height="29mm">
      <Layout nx="1" ny="1" x0="0" y0="0"/></Label-continuous>
  </Template>
)");
    ASSERT_EQ(file.error, "");
    // The continuous roll's greatest length is no length ("1m"): skipped.
    EXPECT_EQ(file.skipped, 1);
    // The message has to name the template as well as the attribute and its text, since one file
    // holds many templates and the user must find the wrong one.
    EXPECT_NE(file.problem.find("\"X R62\": max_height \"1m\" is not a length"), std::string::npos)
        << file.problem;
    // An ASSERT, because the lines below index up to stocks[5] and would read past the end of a
    // shorter vector.
    ASSERT_EQ(file.stocks.size(), 6u);

    const Stock& us = file.stocks[0];
    EXPECT_EQ(us.name, "Avery 5167");
    // Both spellings of the attribute fill this one field: _description here, plain description
    // for the A4 template below.
    EXPECT_EQ(us.description, "Return Address Labels");
    // The two Meta categories are joined by a space in the order they stand in the XML.
    EXPECT_EQ(us.categories, "label mail");
    EXPECT_EQ(us.page_name, "Letter");
    EXPECT_DOUBLE_EQ(us.page_width, 8.5 * in);
    EXPECT_DOUBLE_EQ(us.label_width, 1.75 * in);
    // 0.0625 in at 72 points an inch is 4.5 points.
    EXPECT_DOUBLE_EQ(us.corner_radius, 4.5);
    EXPECT_EQ(labels_per_sheet(us), 80);
    EXPECT_EQ(us.refused, "");
    // Cells count from 0 along a row and then down. With 4 across, 79 = 19 * 4 + 3, the last
    // column of the last row, so x is 0.28125 in plus 3 pitches and y is 0.5 in plus 19.
    const Cell last = cell_of(us, 79);
    EXPECT_DOUBLE_EQ(last.x, 0.28125 * in + 3 * 2.0625 * in);
    EXPECT_DOUBLE_EQ(last.y, 0.5 * in + 19 * 0.5 * in);

    const Stock& a4 = file.stocks[1];
    EXPECT_EQ(a4.description, "Etiketten");
    // Figures in mm are compared with a small tolerance, since their conversion to points does not
    // come out exact in binary as the inch figures here do.
    EXPECT_NEAR(a4.page_height, 297 * mm, 1e-9);
    // 3 across makes cell 23 the third of row 7: 4.5 mm + 7 * 36 mm = 256.5 mm. The label then
    // ends at 292.5 mm on a page of 297 mm, which is why the stock is not refused.
    EXPECT_NEAR(cell_of(a4, 23).y, 4.5 * mm + 7 * 36 * mm, 1e-9);
    EXPECT_EQ(a4.refused, "");

    const Stock& round = file.stocks[2];
    EXPECT_EQ(round.shape, Shape::round);
    // The XML gives a radius of 0.75 in; label_width is the whole bounding box, so twice that.
    EXPECT_DOUBLE_EQ(round.label_width, 1.5 * in);
    EXPECT_DOUBLE_EQ(round.margin, 5);
    // The room is the square inside the circle less the margin.
    const Cell square = shaped_room(round);
    // The margin comes off the radius before the square is fitted: 54 - 5 = 49 points, and a
    // square inside a circle of that radius has the side 49 * sqrt(2), about 69.3. Centred in the
    // 108 point label it starts about 19.4 points in.
    EXPECT_NEAR(square.width, (0.75 * in - 5) * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(square.x, (1.5 * in - square.width) / 2, 1e-9);

    const Stock& ellipse = file.stocks[3];
    // The size "Other" brings its own width and height in the XML, and the page is then named
    // "custom". The label mixes units on purpose of coverage: 3 cm is 30 mm, and 12 picas of 12
    // points are 144.
    EXPECT_EQ(ellipse.page_name, "custom");
    EXPECT_NEAR(ellipse.label_width, 30 * mm, 1e-9);
    EXPECT_DOUBLE_EQ(ellipse.label_height, 144);

    const Stock& cd = file.stocks[4];
    EXPECT_EQ(cd.shape, Shape::cd);
    // The width attribute cuts the disc at its sides only: 110 mm across, while the height stays
    // the full diameter, 2 * 58.5 = 117 mm.
    EXPECT_NEAR(cd.label_width, 110 * mm, 1e-9);
    EXPECT_NEAR(cd.label_height, 117 * mm, 1e-9);
    EXPECT_EQ(labels_per_sheet(cd), 2);
    // Cell numbers run on from one layout to the next, so cell 1 is the only cell of the second
    // layout. The first disc ends at 20 + 117 = 137 mm, clear of this one at 150 mm.
    EXPECT_NEAR(cell_of(cd, 1).y, 150 * mm, 1e-9);
    EXPECT_EQ(cd.refused, "");
    // Above the hole and inside the disc, its margin kept from both.
    const Cell room = shaped_room(cd);
    const double cx = cd.label_width / 2, cy = cd.label_height / 2;
    // The room's lower edge stays above the centre by the hole's radius and the margin, 20.5 + 2 =
    // 22.5 mm.
    EXPECT_LE(room.y + room.height, cy - 22.5 * mm + 1e-9);
    // Only the two top corners are measured: the room lies wholly above the centre, so its bottom
    // corners are nearer to it. The limit is the disc's radius less the margin, 58.5 - 2 = 56.5
    // mm.
    for (const double x : {room.x, room.x + room.width})
        EXPECT_LE(std::hypot(x - cx, room.y - cy), 56.5 * mm + 1e-9);
    EXPECT_GE(room.x, 2 * mm - 1e-9); // the cut side
    // The checks above are upper limits that an empty room would pass as well; this one demands a
    // room of a usable size.
    EXPECT_GT(room.width * room.height, 40 * mm * 15 * mm);

    // Parsing one file records the equiv as written, a part number without its maker.
    EXPECT_EQ(file.stocks[5].alias_of, "5167");
}

// A stock read through the back: the page is printed as its mirror image,
// the printer's offset still to the right on the paper.
TEST(QlprintTemplates, AMirroredStockPrintsTheMirrorImage) {
    ScratchDir dir;
    const std::string folder = dir.file(".config/libglabels/templates");
    // mkdir makes one level at a time, so the outer folders come first.
    mkdir(dir.file(".config").c_str(), 0755);
    mkdir(dir.file(".config/libglabels").c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    write_file(folder + "/film.template", templates(R"(
  <Template brand="X" part="Film" size="A4"><Meta print="mirrored"/>
    <Label-rectangle width="80mm" height="30mm"><Layout nx="1" ny="1" x0="10mm" y0="20mm"/>
    </Label-rectangle></Template>)"));
    write_file(dir.file("name.fil"), label_job({{"Hello"}}));
    // The second run overwrites labels.pdf of the first. The offset "2m" is expected to move the
    // print by 2 mm.
    for (const char* offset : {"0", "2m"}) {
        const RunResult run =
            run_qlprint_binary({"name.fil", "+st", "x film", "+xo", offset}, dir.path);
        ASSERT_EQ(run.status, 0) << run.err;
        // Mirrored glyphs read back one a word.
        const std::vector<PdfWord> words = pdf_words(dir.file("labels.pdf"));
        ASSERT_EQ(words.size(), 5u);
        // Start values beyond both sides of a page, so the first word replaces them.
        double left = 1e9, right = 0;
        for (const PdfWord& word : words) {
            left = std::min(left, word.x_min);
            right = std::max(right, word.x_max);
        }
        // Mirroring puts the last letter of "Hello" leftmost, so it is read first.
        EXPECT_EQ(words.front().text, "o");
        // The label's cell, turned over: from 120 mm to 200 mm across A4.
        const double shift = std::string(offset) == "0" ? 0 : 2 * mm;
        // Text that starts at the left margin ends at the right one once mirrored. It may pass
        // that line by half a point and fall short of it by less than 3.
        EXPECT_LE(right, 200 * mm - side_margin + shift + 0.5) << offset;
        EXPECT_GT(right, 200 * mm - side_margin + shift - 3) << offset;
        EXPECT_GT(left, 120 * mm + shift) << offset;
    }
}

TEST(QlprintTemplates, AContinuousRollHasNoPageLength) {
    const TemplateFile file = parsed(R"(
  <Template brand="X" part="R62" size="roll" width="62mm">
    <Label-continuous id="0" width="62mm" min_height="20mm" max_height="500mm">
      <Markup-margin size="1.5mm"/><Layout nx="1" ny="1" x0="0" y0="0"/></Label-continuous>
  </Template>)");
    ASSERT_EQ(file.stocks.size(), 1u) << file.problem;
    const Stock& roll = file.stocks[0];
    // A roll keeps a range of lengths in place of a fixed cell: min_height and max_height become
    // min_length and max_length.
    EXPECT_TRUE(is_continuous(roll));
    EXPECT_FALSE(has_own_cells(roll));
    EXPECT_NEAR(roll.page_width, 62 * mm, 1e-9);
    EXPECT_NEAR(roll.min_length, 20 * mm, 1e-9);
    EXPECT_NEAR(roll.max_length, 500 * mm, 1e-9);
    EXPECT_EQ(roll.refused, "");
}

// What qlprint cannot print is kept, with why; never printed wrong.
TEST(QlprintTemplates, RefusesWhatItCannotPrint) {
    const struct {
        const char* what;
        const char* body;
        const char* reason;
    } cases[] = {
        {"off the page",
         R"(<Template brand="X" part="O" size="A4">
            <Label-rectangle width="80mm" height="20mm"><Layout nx="3" ny="1" x0="0" y0="0" dx="80mm"/>
            </Label-rectangle></Template>)",
         "do not fit on the page"},
        {"two layouts on one place",
         R"(<Template brand="X" part="T" size="A4">
            <Label-rectangle width="80mm" height="20mm"><Layout nx="1" ny="1" x0="0" y0="0"/>
            <Layout nx="1" ny="1" x0="10mm" y0="10mm"/></Label-rectangle></Template>)",
         "overlap"},
        {"a CD all hole",
         R"(<Template brand="X" part="H" size="A4">
            <Label-cd radius="20mm" hole="19mm"><Markup-margin size="2mm"/>
            <Layout nx="1" ny="1" x0="0" y0="0"/></Label-cd></Template>)",
         "no room for text"},
    };
    for (const auto& c : cases) {
        const TemplateFile file = parsed(c.body);
        ASSERT_EQ(file.stocks.size(), 1u) << c.what << ": " << file.error << file.problem;
        EXPECT_NE(file.stocks[0].refused.find(c.reason), std::string::npos)
            << c.what << ": " << file.stocks[0].refused;
    }
    // Labels that overlap or stand over the edge by a published rounding
    // print: 3 x 70.2 mm on A4's 210 mm, a pitch 0.04 mm short.
    const TemplateFile rounding = parsed(R"(
      <Template brand="X" part="R" size="A4"><Label-rectangle width="70.2mm" height="37.04mm">
      <Layout nx="3" ny="8" x0="0" y0="0" dx="70.2mm" dy="37mm"/></Label-rectangle></Template>)");
    ASSERT_EQ(rounding.stocks.size(), 1u);
    EXPECT_EQ(rounding.stocks[0].refused, "");
    EXPECT_NEAR(stock_overhang(rounding.stocks[0]).right, 0.6 * mm, 1e-6);
    EXPECT_EQ(overhang_note(rounding.stocks[0]), "");
}

// Both halves of a folded card list the same layout: one layout, its
// labels once, not labels on top of each other. A layout that differs in
// any figure is a layout of its own.
TEST(QlprintTemplates, ALayoutListedTwiceIsOne) {
    const TemplateFile file = parsed(R"(
      <Template brand="X" part="F" size="A4"><Label-rectangle width="170mm" height="54mm">
      <Layout nx="1" ny="5" x0="20mm" y0="14mm" dx="170mm" dy="54mm"/>
      <Layout nx="1" ny="5" x0="20mm" y0="14mm" dx="170mm" dy="54mm"/></Label-rectangle></Template>
      <Template brand="X" part="G" size="A4"><Label-rectangle width="170mm" height="54mm">
      <Layout nx="1" ny="5" x0="20mm" y0="14mm" dx="170mm" dy="54mm"/>
      <Layout nx="1" ny="5" x0="20mm" y0="14mm" dx="170mm" dy="54.1mm"/></Label-rectangle></Template>)");
    ASSERT_EQ(file.stocks.size(), 2u) << file.problem;
    const Stock &card = file.stocks[0], &other = file.stocks[1];
    EXPECT_EQ(card.refused, "");
    ASSERT_EQ(card.grids.size(), 1u);
    EXPECT_EQ(labels_per_sheet(card), 5);
    EXPECT_EQ(other.grids.size(), 2u);
    EXPECT_NE(other.refused.find("overlap"), std::string::npos) << other.refused;
}

// Hostile or broken files: the whole file, or the template, is skipped
// with why, quickly, and nothing outside is read.
TEST(QlprintTemplates, HostileFilesAreSkippedWithWhy) {
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE Glabels-templates [\n"
        "<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
        "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n"
        "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n]>\n"
        "<Glabels-templates><Template brand=\"&i;\" part=\"1\" size=\"A4\"/></Glabels-templates>\n";
    const std::string outside = "<?xml version=\"1.0\"?>\n<!DOCTYPE t [<!ENTITY x SYSTEM "
                                "\"file:///etc/passwd\">]>\n<Glabels-templates>&x;"
                                "</Glabels-templates>\n";
    const std::string good = "<Template brand=\"X\" part=\"G\" size=\"A4\"><Label-rectangle "
                             "width=\"50mm\" height=\"20mm\"><Layout nx=\"2\" ny=\"2\" x0=\"0\" "
                             "y0=\"0\" dx=\"50mm\" dy=\"20mm\"/></Label-rectangle></Template>";
    std::string many_layouts = "<Template brand=\"X\" part=\"L\" size=\"A4\"><Label-rectangle "
                               "width=\"1mm\" height=\"1mm\">";
    // Each a layout of its own: the same one listed again is no new layout.
    for (int i = 0; i < 100000; ++i)
        many_layouts += "<Layout nx=\"1\" ny=\"1\" x0=\"" + std::to_string(i) + "\" y0=\"0\"/>";
    many_layouts += "</Label-rectangle></Template>";
    const struct {
        const char* what;
        std::string text;
        const char* error;   // the whole file ("*": any error)
        const char* problem; // or one template of it
        std::size_t kept = 0;
    } cases[] = {
        {"truncated", templates(good).substr(0, 120), "not well-formed XML at line", ""},
        {"entity expansion", laughs, "*", ""},
        {"an outside entity", outside, "document type declaration", ""},
        {"another root", "<?xml version=\"1.0\"?><svg/>", "not a template file", ""},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not well-formed XML", ""},
        {"a billion labels",
         templates(std::string(good).replace(good.find("nx=\"2\""), 6, "nx=\"1000000000\"")), "",
         "nx \"1000000000\" is not a count of 1 to 100"},
        {"a negative size",
         templates(std::string(good).replace(good.find("\"50mm\""), 6, "\"-50mm\"")), "",
         "width \"-50mm\" is negative"},
        {"no number", templates(std::string(good).replace(good.find("\"20mm\""), 6, "\"1e999\"")),
         "", "height \"1e999\" is not a length"},
        {"too many layouts", templates(many_layouts + good), "", "more than 100 layouts", 1},
        {"no label", templates("<Template brand=\"X\" part=\"N\" size=\"A4\"/>" + good), "",
         "no label", 1},
        {"an unknown paper", templates(std::string(good).replace(good.find("A4"), 2, "Z9")), "",
         "the paper \"Z9\" is not known"},
    };
    for (const auto& c : cases) {
        const TemplateFile file = parse_template_file(c.text, "/t/bad.xml", {});
        if (std::string(c.error) == "*")
            EXPECT_NE(file.error, "") << c.what;
        else
            EXPECT_NE(file.error.find(c.error), std::string::npos) << c.what << ": " << file.error;
        if (*c.error) {
            EXPECT_TRUE(file.stocks.empty()) << c.what;
        } else {
            EXPECT_NE(file.problem.find(c.problem), std::string::npos)
                << c.what << ": " << file.problem;
            EXPECT_EQ(file.skipped, 1) << c.what;
            EXPECT_EQ(file.stocks.size(), c.kept) << c.what;
        }
    }
}

// A folder of the user's and one of the system's: each file's templates,
// one note a broken file naming it, aliases resolved (across files, and to
// the built-in stock), and the built-in stock winning over a template.
struct Folders {
    // The places point into dir, so the files last only as long as this object does.
    ScratchDir dir;
    TemplatePlaces places;
    Folders() {
        // The order is the precedence: the user's folder comes first, and its 5195 is the one
        // expected to win.
        places.folders = {dir.file("user"), dir.file("system")};
        places.cache = dir.file("cache/qlprint/templates");
        mkdir(dir.file("user").c_str(), 0755);
        mkdir(dir.file("system").c_str(), 0755);
        write_file(dir.file("system/avery-us-templates.xml"), templates(R"(
  <Template brand="Avery" part="5160" size="US-Letter" _description="Address Labels">
    <Label-rectangle width="2.625in" height="1in">
      <Layout nx="3" ny="10" x0="0.15625in" y0="0.5in" dx="2.75in" dy="1in"/></Label-rectangle>
  </Template>
  <Template brand="Avery" part="8160" equiv="5160"/>
  <Template brand="Avery" part="5195" size="US-Letter" _description="Return Address">
    <Label-rectangle width="1.75in" height="0.66in">
      <Layout nx="4" ny="15" x0="0.3in" y0="0.5in" dx="2.05in" dy="0.66in"/></Label-rectangle>
  </Template>
  <Template brand="Foo" part="123" size="A4"><Label-rectangle width="50mm" height="20mm">
    <Layout nx="1" ny="1" x0="0" y0="0"/></Label-rectangle></Template>
  <Template brand="Bar" part="123" equiv="999"/>)"));
        // This file supplies the Bar 123 that the alias in the first file fails to give, and an
        // alias whose target stands in other files.
        write_file(dir.file("system/other.xml"), templates(R"(
  <Template brand="Bar" part="123" size="A4"><Label-rectangle width="60mm" height="20mm">
    <Layout nx="1" ny="1" x0="0" y0="0"/></Label-rectangle></Template>
  <Template brand="Avery" part="18195" equiv="5195"/>)"));
        write_file(dir.file("system/broken.xml"), "<Glabels-templates><Template");
        write_file(dir.file("user/mine.template"), templates(R"(
  <Template brand="Avery" part="5195" size="A4" _description="My own 5195">
    <Label-rectangle width="1.75in" height="0.66in">
      <Layout nx="1" ny="1" x0="0" y0="0"/></Label-rectangle>
  </Template>)"));
    }
};

// Matches the full name exactly and returns null when there is none. The pointer leads into the
// database passed in, so a temporary one may be used only within the same expression, as the cache
// test does.
const Stock* named(const Database& database, const std::string& name) {
    for (const Stock& stock : database.stocks)
        if (stock.name == name) return &stock;
    return nullptr;
}

TEST(QlprintTemplates, ReadsTheFoldersWithOneNoteABrokenFile) {
    Folders folders;
    const Database database = load_database(folders.places);
    EXPECT_EQ(database.files, 4);
    EXPECT_EQ(database.folders, folders.places.folders);
    ASSERT_EQ(database.notes.size(), 2u);
    // rfind from position 0 can match only at the start, so this compares a prefix and leaves the
    // rest of the note free.
    EXPECT_EQ(database.notes[0].rfind(folders.dir.file("system/avery-us-templates.xml") +
                                          ": template \"Bar 123\": its equiv \"999\"",
                                      0),
              0u)
        << database.notes[0];
    EXPECT_EQ(database.notes[1].rfind(folders.dir.file("system/broken.xml") +
                                          ": skipped: not well-formed XML at line 1",
                                      0),
              0u)
        << database.notes[1];
    // The built-in 5160 wins; its alias takes the built-in's figures.
    EXPECT_FALSE(named(database, "Avery 5160"));
    ASSERT_EQ(database.overridden.size(), 1u);
    EXPECT_EQ(database.overridden[0].first, "5160");
    const Stock* alias = named(database, "Avery 8160");
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->alias_of, "5160");
    EXPECT_DOUBLE_EQ(alias->grids[0].left, find_stock("5160")->grids[0].left);
    // The user's own template wins over the system's; an alias in another
    // file finds the one that won.
    const Stock* own = named(database, "Avery 5195");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->description, "My own 5195");
    const Stock* other = named(database, "Avery 18195");
    ASSERT_TRUE(other);
    // The system's 5195 is on US Letter and the user's on A4, so the page name tells which of the
    // two the alias took.
    EXPECT_EQ(other->page_name, "A4");
}

TEST(QlprintTemplates, NamesAsUsersWriteThem) {
    Folders folders;
    const Database database = load_database(folders.places);
    int loads = 0;
    // The database is handed over as a callback, and loads counts how often it is asked for. The
    // written return type matters: a deduced one would return a copy of the database at each call.
    const auto lookup = [&](const std::string& name) {
        return match_stock(name, {}, [&]() -> const Database& {
            ++loads;
            return database;
        });
    };
    // "8160" needs no maker because just one has that part, while "123" is shared by two and has
    // to be refused with both names. Case, hyphens, underscores and outer spaces make no
    // difference.
    const struct {
        const char* name;
        const char* stock;   // found
        const char* problem; // or why not
    } cases[] = {
        {"5160", "5160", ""},
        {"Avery 5160", "5160", ""},
        {"avery-5160", "5160", ""},
        {"  AVERY_5160 ", "5160", ""},
        {"8160", "Avery 8160", ""},
        {"avery 18195", "Avery 18195", ""},
        {"Foo 123", "Foo 123", ""},
        {"123", "", "is the part of more than one maker: \"Foo 123\", \"Bar 123\"; name the maker"},
        {"Avery 5106", "", "the nearest: \"5160\""},
        {"zzzzzz", "", "is not a stock (qlprint --list-stock lists them)"},
        {"", "", "names no stock"},
    };
    for (const auto& c : cases) {
        const StockMatch match = lookup(c.name);
        if (*c.stock) {
            ASSERT_TRUE(match.stock) << c.name << ": " << match.problem;
            EXPECT_EQ(match.stock->name, c.stock) << c.name;
        } else {
            EXPECT_FALSE(match.stock) << c.name;
            EXPECT_NE(match.problem.find(c.problem), std::string::npos)
                << c.name << ": " << match.problem;
        }
    }
    // The built-in stock is found without reading the database.
    loads = 0;
    lookup("L7160");
    lookup("avery l7159");
    EXPECT_EQ(loads, 0);
    // Two digits changed places, which counts as two edits and not as one swap.
    EXPECT_EQ(edit_distance("5160", "5106"), 2);
    // A maker's name beyond ASCII is matched in any case.
    EXPECT_EQ(name_key("ÉTIQUETTES Ärzte-12"), name_key("étiquettes ärzte 12"));
}

TEST(QlprintTemplates, TheCacheStandsInWhileTheFilesAreTheSame) {
    Folders folders;
    // The first load also writes the cache, which the next line reads.
    const Database first = load_database(folders.places);
    const std::string cache = read_file(folders.places.cache);
    ASSERT_FALSE(cache.empty());

    // The cache gives back the same database.
    const Database cached = load_database(folders.places);
    // Databases are compared as cache text. Both sides get the same second argument, so only the
    // contents can differ.
    EXPECT_EQ(cache_text(cached, "x"), cache_text(first, "x"));
    // It is read: a change in it (not in the files) shows.
    std::string changed = cache;
    // "My own" and "Cached" are both 6 characters, so the edit keeps the length of the text.
    const std::size_t at = changed.find("My own 5195");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, 6, "Cached");
    write_file(folders.places.cache, changed);
    EXPECT_EQ(named(load_database(folders.places), "Avery 5195")->description, "Cached 5195");
    // A file changed (its size here) makes it read anew.
    write_file(folders.dir.file("user/mine.template"),
               templates(R"(<Template brand="Avery" part="5195" size="A4" _description="New">
                   <Label-rectangle width="1in" height="1in"><Layout nx="1" ny="1" x0="0" y0="0"/>
                   </Label-rectangle></Template>)"));
    EXPECT_EQ(named(load_database(folders.places), "Avery 5195")->description, "New");
    // A cache cut short, or of another kind, is not read.
    for (const std::string& spoilt : {cache.substr(0, cache.size() - 3), std::string("x\n")}) {
        Database out;
        EXPECT_FALSE(read_cache_text(spoilt, "whatever", out));
    }
    Database out;
    // The cache text is whole here; only the sources it is asked to stand for differ, and that
    // alone must turn it down.
    EXPECT_FALSE(read_cache_text(cache, "other sources", out));
    // A link in the cache's place is not followed.
    unlink(folders.places.cache.c_str());
    // The link's target exists and holds cache text that was read earlier, so a missing or empty
    // file cannot be the reason for the failure. The old cache is unlinked first because symlink
    // does not replace an existing file.
    write_file(folders.dir.file("elsewhere"), changed);
    ASSERT_EQ(symlink(folders.dir.file("elsewhere").c_str(), folders.places.cache.c_str()), 0);
    std::string text;
    EXPECT_FALSE(read_cache_file(folders.places.cache, text));
}

} // namespace
