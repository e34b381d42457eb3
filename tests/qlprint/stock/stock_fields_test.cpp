// A stock carried whole: an alias is its template in every field but those
// that say which product it is, and a stock read back from the cache is
// the stock written, every field of it. The fields are listed here apart
// from the cache's own table, so the one checks the other, and counted
// from Stock itself, so a new field cannot pass unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qlprint/length.h"
#include "qlprint/stock/stock.h"
#include "qlprint/stock/template_cache.h"
#include "qlprint/stock/template_database.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

constexpr double mm = points_per_mm;

// The number of fields of a plain struct: the most initializers it takes.
struct AnyValue {
    template <class T> operator T() const;
};
template <class T, class... Given> constexpr std::size_t field_count() {
    if constexpr (requires { T{Given{}..., AnyValue{}}; })
        return field_count<T, Given..., AnyValue>();
    else
        return sizeof...(Given);
}

template <class T> bool same(const T& a, const T& b) {
    return a == b;
}
bool same(const std::vector<Grid>& a, const std::vector<Grid>& b) {
    static_assert(field_count<Grid>() == 6, "a field of Grid that is not compared here");
    const auto fields = [](const Grid& g) {
        return std::tie(g.columns, g.rows, g.left, g.top, g.pitch_x, g.pitch_y);
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const Grid& x, const Grid& y) { return fields(x) == fields(y); });
}

// One field of Stock: whether it says which product a stock is (an alias
// has its own), whether two stocks agree on it, and a value for it unlike
// the default's.
struct Field {
    const char* name;
    bool identity;
    std::function<bool(const Stock&, const Stock&)> agree;
    std::function<void(Stock&)> set;
};

template <class T>
Field field(const char* name, T Stock::*member, std::type_identity_t<T> value,
            bool identity = false) {
    return {name, identity,
            [member](const Stock& a, const Stock& b) { return same(a.*member, b.*member); },
            [member, value](Stock& stock) { stock.*member = value; }};
}

// Text with the characters the cache must escape; numbers that have no
// short decimal form.
const std::vector<Field>& stock_fields() {
    static const std::vector<Field> fields = {
        field("name", &Stock::name, "Maker Part\t1", true),
        field("brand", &Stock::brand, "Maker", true),
        field("part", &Stock::part, "Part\\1", true),
        field("description", &Stock::description, "Two lines\nof labels"),
        field("categories", &Stock::categories, "label media"),
        field("page_name", &Stock::page_name, "custom"),
        field("page_width", &Stock::page_width, 612.1),
        field("page_height", &Stock::page_height, 791.7),
        field("shape", &Stock::shape, Shape::cd),
        field("label_width", &Stock::label_width, 1.0 / 3),
        field("label_height", &Stock::label_height, 0.1 + 0.2),
        field("corner_radius", &Stock::corner_radius, 4.5e-7),
        field("disc_radius", &Stock::disc_radius, 165.8267716535433),
        field("hole_radius", &Stock::hole_radius, 58.11023622047244),
        field("margin", &Stock::margin, 5.669291338582678),
        field("min_length", &Stock::min_length, 36.5),
        field("max_length", &Stock::max_length, 14399.999),
        field("least_margin", &Stock::least_margin, 3 * mm),
        field("grids", &Stock::grids,
              {{3, 10, 13.5, 36.25, 198.1, 72.3}, {1, 2, 0.1, 700.7, 1e-3, 33.3}}),
        field("page_from_options", &Stock::page_from_options, true),
        field("mirrored", &Stock::mirrored, true),
        field("source", &Stock::source, "/t/x-templates.xml", true),
        field("alias_of", &Stock::alias_of, "Maker Part 0", true),
        field("refused", &Stock::refused, "it cannot be printed"),
    };
    return fields;
}

// The names of the fields a and b differ in, those that say which
// product a stock is left out where only what it is counts.
std::string differences(const Stock& a, const Stock& b, bool what_it_is) {
    std::string names;
    for (const Field& f : stock_fields())
        if (!(what_it_is && f.identity) && !f.agree(a, b))
            names += (names.empty() ? "" : ", ") + std::string(f.name);
    return names;
}

TEST(QlprintStockFields, AStockOfEveryFieldSurvivesTheCache) {
    ASSERT_EQ(stock_fields().size(), field_count<Stock>()) << "a field of Stock not listed here";
    Database database;
    database.stocks.emplace_back();
    for (const Field& f : stock_fields()) {
        f.set(database.stocks[0]);
        EXPECT_FALSE(f.agree(database.stocks[0], Stock{})) << f.name << " is left at its default";
    }
    Database back;
    ASSERT_TRUE(read_cache_text(cache_text(database, "sources\n"), "sources\n", back));
    ASSERT_EQ(back.stocks.size(), 1u);
    EXPECT_EQ(differences(back.stocks[0], database.stocks[0], false), "");
}

TEST(QlprintStockFields, AnAliasIsItsTemplateButForWhichProductItIs) {
    ScratchDir dir;
    const TemplatePlaces places{{dir.file("templates")}, dir.file("cache/templates")};
    mkdir(dir.file("templates").c_str(), 0755);
    write_file(dir.file("templates/x-templates.xml"), R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="X" part="CD1" size="A4" _description="Discs">
    <Meta category="media"/><Meta category="cd" print="mirrored"/>
    <Label-cd id="0" radius="58.5mm" hole="20.5mm" width="110mm"><Markup-margin size="2mm"/>
      <Layout nx="1" ny="1" x0="50mm" y0="20mm"/><Layout nx="1" ny="1" x0="50mm" y0="150mm"/>
    </Label-cd>
  </Template>
  <Template brand="X" part="CD2" equiv="CD1"/>
  <Template brand="X" part="CD3" equiv="CD2"/>
  <Template brand="X" part="R1" size="US-Letter" _description="Rounded">
    <Label-rectangle width="2.625in" height="1in" round="0.0625in">
      <Markup-margin size="0.0625in"/>
      <Layout nx="3" ny="10" x0="0.1875in" y0="0.5in" dx="2.75in" dy="1in"/>
    </Label-rectangle>
  </Template>
  <Template brand="X" part="R2" equiv="R1"/>
  <Template brand="Brother" part="DK-9209" equiv="DK-11209"/>
  <Template brand="Brother" part="DK-9205" equiv="DK-22205"/>
</Glabels-templates>
)");
    const Database files = load_database(places);
    ASSERT_TRUE(file_exists(places.cache));
    Database round_trip;
    ASSERT_TRUE(read_cache_text(cache_text(files, "sources\n"), "sources\n", round_trip));
    const Database cached = load_database(places);

    const struct {
        const char* alias;
        const char* target;
    } aliases[] = {
        {"X CD2", "X CD1"},
        {"X CD3", "X CD2"},
        {"X R2", "X R1"},
        {"Brother DK-9209", "Brother DK-11209"}, // built-in, with a least margin
        {"Brother DK-9205", "Brother DK-22205"}, // built-in, continuous
    };
    const struct {
        const char* what;
        const Database& database;
    } databases[] = {{"from the files", files},
                     {"through cache_text and read_cache_text", round_trip},
                     {"from the cache file", cached}};
    for (const auto& checked : databases) {
        const char* what = checked.what;
        ASSERT_TRUE(checked.database.notes.empty()) << what << ": " << checked.database.notes[0];
        const auto named = [&](const std::string& name) -> const Stock* {
            if (const Stock* built_in = find_stock(name)) return built_in;
            for (const Stock& stock : checked.database.stocks)
                if (stock.name == name) return &stock;
            return nullptr;
        };
        for (const auto& [alias_name, target_name] : aliases) {
            const Stock *alias = named(alias_name), *target = named(target_name);
            ASSERT_TRUE(alias && target) << what << ": " << alias_name;
            EXPECT_EQ(alias->alias_of, target_name) << what;
            EXPECT_EQ(alias->source, dir.file("templates/x-templates.xml")) << what;
            EXPECT_EQ(differences(*alias, *target, true), "")
                << what << ": " << alias_name << " against " << target_name;
        }
        EXPECT_DOUBLE_EQ(named("Brother DK-9209")->least_margin, 3 * mm) << what;
        EXPECT_EQ(named("X CD3")->categories, "media cd") << what;
        EXPECT_TRUE(named("X CD3")->mirrored) << what;
    }
}

} // namespace
