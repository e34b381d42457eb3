// A built-in stock and the database's family of the same product: where
// the built-in has the name of a template or of any alias of it, the
// template and all its aliases print with the built-in's figures, under
// their own names, and the built-in's row in the list says what it is
// over. A template of the user's own keeps the figures the user gave it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "qlprint/length.h"
#include "qlprint/stock/stock_list.h"
#include "qlprint/stock/template_database.h"
#include "tests/qlprint/qlprint_helpers.h"
#include "tests/qlprint/system_templates.h"

namespace {

std::string templates(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<Glabels-templates>\n" + body + "</Glabels-templates>\n";
}

// The 7160 family with figures a little off the built-in L7160's (the
// database's own are 0.77 mm apart), an alias of an alias among them; a
// 7163 of the user's own, whose alias L7163 the built-in has the name of.
struct Family {
    ScratchDir dir;
    TemplatePlaces places;
    Family() {
        places.folders = {dir.file("user"), dir.file("system")};
        mkdir(dir.file("user").c_str(), 0755);
        mkdir(dir.file("system").c_str(), 0755);
        write_file(dir.file("system/avery-iso-templates.xml"), templates(R"(
  <Template brand="Avery" part="7160" size="A4" _description="Mailing labels">
    <Label-rectangle width="63.5mm" height="38.1mm" round="2mm">
      <Layout nx="3" ny="7" x0="7mm" y0="15.1mm" dx="66.3mm" dy="38.1mm"/></Label-rectangle>
  </Template>
  <Template brand="Avery" part="L7160" equiv="7160"/>
  <Template brand="Avery" part="J8160" equiv="7160"/>
  <Template brand="Avery" part="Z8160" equiv="J8160"/>
  <Template brand="Avery" part="L7163" equiv="7163"/>
  <Template brand="Avery" part="7164" size="A4" _description="Other labels">
    <Label-rectangle width="63.5mm" height="72mm">
      <Layout nx="3" ny="4" x0="7mm" y0="4.5mm" dx="66mm" dy="72mm"/></Label-rectangle>
  </Template>
  <Template brand="Avery" part="J8164" equiv="7164"/>)"));
        write_file(dir.file("user/mine.template"), templates(R"(
  <Template brand="Avery" part="7163" size="A4" _description="My own 7163">
    <Label-rectangle width="99mm" height="38mm">
      <Layout nx="2" ny="7" x0="5mm" y0="15mm" dx="101mm" dy="38mm"/></Label-rectangle>
  </Template>)"));
    }
};

const Stock* named(const Database& database, const std::string& name) {
    for (const Stock& stock : database.stocks)
        if (stock.name == name) return &stock;
    return nullptr;
}

// Of one size, in the same grids, with the same corners.
bool same_cells(const Stock& a, const Stock& b) {
    return same_grids(a, b) && a.corner_radius == b.corner_radius;
}

TEST(QlprintAliasFamily, TheWholeFamilyTakesTheBuiltInsFigures) {
    const Family family;
    const Database database = load_database(family.places);
    EXPECT_EQ(database.notes, std::vector<std::string>{});
    const Stock& built_in = *find_stock("L7160");
    EXPECT_FALSE(named(database, "Avery L7160"));
    for (const char* name : {"Avery 7160", "Avery J8160", "Avery Z8160"}) {
        SCOPED_TRACE(name);
        const Stock* stock = named(database, name);
        ASSERT_TRUE(stock);
        EXPECT_EQ(stock->alias_of, "L7160");
        EXPECT_TRUE(same_cells(*stock, built_in));
        EXPECT_EQ(stock->source, family.dir.file("system/avery-iso-templates.xml"));
        EXPECT_EQ(stock->refused, "");
    }
    // Another family of the same file keeps its own.
    const Stock* other = named(database, "Avery J8164");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->alias_of, "Avery 7164");
    EXPECT_DOUBLE_EQ(other->label_height, 72 * points_per_mm);
    // The user's own 7163: its figures, though the built-in has its alias's name.
    const Stock* own = named(database, "Avery 7163");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->alias_of, "");
    EXPECT_EQ(own->description, "My own 7163");
    EXPECT_DOUBLE_EQ(own->label_width, 99 * points_per_mm);

    // Both built-ins say what they are over, as 5160 does.
    const std::vector<std::pair<std::string, std::string>> over = {
        {"L7160", family.dir.file("system/avery-iso-templates.xml")},
        {"L7163", family.dir.file("system/avery-iso-templates.xml")}};
    EXPECT_EQ(database.overridden, over);
    const std::vector<std::string> rows =
        lines_of(stock_list({}, database, family.places.folders, {"L716"}));
    ASSERT_GE(rows.size(), 3u);
    for (const std::string& row : {rows[1], rows[2]})
        EXPECT_NE(row.find("built-in, over avery-iso-templates.xml"), std::string::npos) << row;
    EXPECT_NE(rows[1].find("L7160"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("L7163"), std::string::npos) << rows[2];
}

} // namespace
