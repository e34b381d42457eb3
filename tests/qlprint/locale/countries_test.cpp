// Countries as people write them and as labels print them: by code, by
// English name or alias, by translation (the languages asked for first,
// then every catalogue), and the country line in the first language whose
// catalogue has it. A fixture of a small table and hand-made catalogues
// pins the rules; the installed iso-codes, where present, the real data.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "qlprint/locale/countries.h"

namespace {

namespace fs = std::filesystem;
using Languages = std::vector<std::string>;
using Messages = std::map<std::string, std::string>;

// The bytes of a little-endian .mo file of messages, without a hash table.
std::string mo_bytes(const Messages& messages) {
    const std::size_t count = messages.size(), translations = 28 + 8 * count;
    std::string out(translations + 8 * count, '\0');
    auto put = [&](std::size_t at, std::size_t word) {
        for (std::size_t i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>((word >> (8 * i)) & 0xff);
    };
    put(0, 0x950412de);
    put(8, count);
    put(12, 28);
    put(16, translations);
    std::size_t i = 0;
    for (const auto& [original, translated] : messages) {
        for (const auto& [table, text] : {std::pair{28, original}, {translations, translated}}) {
            put(table + 8 * i, text.size());
            put(table + 8 * i + 4, out.size());
            out += text + '\0';
        }
        ++i;
    }
    return out;
}

// AT comes first, so where a rule and iso-codes' order disagree the rule
// shows.
const char* const table_json = R"({"3166-1": [
  {"alpha_2": "AT", "alpha_3": "AUT", "numeric": "040", "name": "Austria",
   "official_name": "Republic of Austria"},
  {"alpha_2": "BO", "alpha_3": "BOL", "numeric": "068", "name": "Bolivia, Plurinational State of",
   "official_name": "Plurinational State of Bolivia", "common_name": "Bolivia"},
  {"alpha_2": "DE", "alpha_3": "DEU", "numeric": "276", "name": "Germany",
   "official_name": "Federal Republic of Germany"},
  {"alpha_2": "GB", "alpha_3": "GBR", "numeric": "826", "name": "United Kingdom"},
  {"alpha_2": "ZZ", "name": 42}
]})";

class Countries : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/qlprint-countries-XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        dir = name;
        places.json = dir / "iso_3166-1.json";
        places.locale_dir = dir / "locale";
        std::ofstream(places.json) << table_json;
        catalogue("fr", {{"Germany", "Allemagne"},
                         {"Bolivia", "Bolivie"},
                         {"Bolivia, Plurinational State of", "Bolivie, l'État plurinational de"}});
        catalogue("de", {{"Germany", "Deutschland"}, {"Austria", "Österreich"}});
        catalogue("pt", {{"Germany", "Alemanha"}, {"Bolivia, Plurinational State of", "Bolívia"}});
        catalogue("pt_BR", {{"Bolivia", "Bolívia (BR)"}, {"Germany", ""}});
        // One name for two countries: by a name beats by an official name,
        // whatever the order; among names the first country wins.
        catalogue("q1", {{"Germany", "Teutonia"},
                         {"Republic of Austria", "Teutonia"},
                         {"Austria", "Ostmark"},
                         {"United Kingdom", "Ostmark"}});
        // Across catalogues the country most of them give a name wins.
        catalogue("v1", {{"Bolivia", "Kolvia"}});
        catalogue("v2", {{"Bolivia", "Kolvia"}});
        catalogue("v3", {{"Austria", "Kolvia"}, {"Germany", "Élan"}});
        catalogue("v4", {{"Bolivia", "Elan"}});
        catalogue("v5", {{"Bolivia", "Elan"}});
        fs::create_directories(fs::path(places.locale_dir) / "broken" / "LC_MESSAGES");
        std::ofstream(fs::path(places.locale_dir) / "broken/LC_MESSAGES/iso_3166-1.mo")
            << "\xde\x12\x04\x95junk";
        table = load_country_table(places);
    }
    void TearDown() override { fs::remove_all(dir); }

    void catalogue(const std::string& folder, const Messages& messages) {
        const fs::path where = fs::path(places.locale_dir) / folder / "LC_MESSAGES";
        fs::create_directories(where);
        std::ofstream(where / "iso_3166-1.mo", std::ios::binary) << mo_bytes(messages);
    }
    std::string code_of(std::string_view written, const Languages& languages = {}) {
        const Country* country = find_country(table, written, languages);
        return country ? country->code : "none";
    }

    fs::path dir;
    CountryPlaces places;
    CountryTable table;
};

TEST_F(Countries, ReadsTheTable) {
    EXPECT_EQ(table.problem, "");
    ASSERT_EQ(table.countries.size(), 4u); // ZZ's name is no string
    const Country& bolivia = table.countries[1];
    EXPECT_EQ(bolivia.code, "BO");
    EXPECT_EQ(bolivia.alpha3, "BOL");
    EXPECT_EQ(bolivia.numeric, "068");
    EXPECT_EQ(bolivia.name, "Bolivia");
    EXPECT_EQ(bolivia.messages,
              (std::vector<std::string>{"Bolivia, Plurinational State of",
                                        "Plurinational State of Bolivia", "Bolivia"}));
    EXPECT_EQ(table.countries[0].name, "Austria");
    ASSERT_TRUE(country_by_code(table, "de"));
    EXPECT_EQ(country_by_code(table, "de")->code, "DE");
    for (const char* not_alpha2 : {"DEU", "D", "", "zz", "d1"})
        EXPECT_FALSE(country_by_code(table, not_alpha2)) << not_alpha2;
}

TEST_F(Countries, FindsWrittenNames) {
    const struct {
        const char* written;
        Languages languages;
        const char* code;
    } cases[] = {
        {"DE", {}, "DE"},
        {"deu", {}, "DE"},
        {" bOl ", {}, "BO"},
        {"Germany", {}, "DE"},
        {"  germany. ", {}, "DE"},
        {"FEDERAL  REPUBLIC\tOF GERMANY", {}, "DE"},
        {"Bolivia", {}, "BO"},
        {"Bolivia, Plurinational State of", {}, "BO"},
        {"UK", {}, "GB"},            // an alias
        {"U.K.", {}, "GB"},          // an alias with dots
        {"USA", {}, "none"},         // an alias of a country not in the table
        {"Allemagne", {"fr"}, "DE"}, // the languages' catalogues
        {"osterreich", {"de"}, "AT"},
        {"Bolivia (BR)", {"pt-br"}, "BO"},
        {"Alemanha", {"pt-br"}, "DE"}, // pt after pt_BR
        {"Allemagne", {}, "DE"},       // every catalogue
        {"ÖSTERREICH", {"en"}, "AT"},
        {"Teutonia", {}, "DE"}, // by its name, not AT by its official one
        {"Ostmark", {}, "AT"},  // both by name: the first country
        {"Kolvia", {}, "BO"},   // two catalogues to one
        {"Kolvia", {"v3"}, "AT"},
        {"Élan", {}, "DE"}, // the spelling as written before the folded one
        {"ELAN", {}, "BO"}, // ASCII case is still the same spelling
        {"Nowhere", {}, "none"},
        {"", {}, "none"},
        {" . ", {}, "none"},
        {"Allemagne", {"../fr"}, "DE"}, // no path through a tag; found in every one
        {"\xff\xfe", {}, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(code_of(c.written, c.languages), c.code);
        EXPECT_EQ(code_of(c.written, c.languages), c.code) << "the second time, remembered";
    }
}

TEST_F(Countries, CountryLineInTheFirstLanguageThatHasIt) {
    const struct {
        const char* code;
        Languages languages;
        const char* line;
    } cases[] = {
        {"DE", {}, "GERMANY"},
        {"DE", {"fr"}, "ALLEMAGNE"},
        {"DE", {"xx", "de"}, "DEUTSCHLAND"},
        {"DE", {"en", "fr"}, "GERMANY"},    // English is a language asked for
        {"DE", {"en-gb", "fr"}, "GERMANY"}, // in any of its countries
        {"DE", {"pt-br"}, "ALEMANHA"},      // pt_BR's empty translation is none
        {"BO", {}, "BOLIVIA"},              // the common name
        {"BO", {"fr"}, "BOLIVIE"},          // the common name's translation
        {"BO", {"pt"}, "BOLÍVIA"},          // the name's, where it has only that
        {"BO", {"pt-br"}, "BOLÍVIA (BR)"},
        {"AT", {"de"}, "ÖSTERREICH"},
        {"AT", {"broken", "fr", "de"}, "ÖSTERREICH"},
        {"GB", {"de"}, "UNITED KINGDOM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code + (c.languages.empty() ? "" : " in " + c.languages.front()));
        const Country* country = country_by_code(table, c.code);
        ASSERT_TRUE(country);
        EXPECT_EQ(country_line(table, *country, c.languages), c.line);
    }
}

TEST(CountriesData, MissingOrBadTableHasNoCountries) {
    char name[] = "/tmp/qlprint-countries-XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    const fs::path dir = name;
    std::ofstream(dir / "bad.json") << "{\"3166-1\": [";
    std::ofstream(dir / "shape.json") << "{\"3166-2\": []}";
    const struct {
        std::string json;
        std::string problem_starts;
    } cases[] = {
        {dir / "missing.json", (dir / "missing.json").string() + ": No such file or directory"},
        {dir / "bad.json", (dir / "bad.json").string() + ": "},
        {dir / "shape.json", (dir / "shape.json").string() + ": not a table of countries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const CountryTable table = load_country_table({c.json, dir.string()});
        EXPECT_TRUE(table.countries.empty());
        EXPECT_EQ(table.problem.substr(0, c.problem_starts.size()), c.problem_starts);
        EXPECT_FALSE(find_country(table, "Germany", {"fr"}));
        EXPECT_FALSE(find_country(table, "DE", {}));
        EXPECT_FALSE(country_by_code(table, "DE"));
    }
    fs::remove_all(dir);
}

TEST(CountriesData, TheInstalledTable) {
    const CountryTable& table = country_table();
    if (!table.problem.empty()) GTEST_SKIP() << table.problem;
    EXPECT_EQ(table.countries.size(), 249u);
    for (const char* germany : {"Deutschland", "Germany", "Allemagne", "DE", "deu", "ドイツ"})
        EXPECT_EQ(find_country(table, germany, {}), country_by_code(table, "DE")) << germany;
    EXPECT_EQ(find_country(table, "Deutschland", {"de"}), country_by_code(table, "DE"));
    for (const char* bolivia : {"Bolivia", "Bolivia, Plurinational State of"})
        EXPECT_EQ(find_country(table, bolivia, {}), country_by_code(table, "BO")) << bolivia;
    EXPECT_FALSE(find_country(table, "Atlantis", {"fr"}));

    const Country& germany = *country_by_code(table, "DE");
    EXPECT_EQ(country_line(table, germany, {"fr"}), "ALLEMAGNE");
    EXPECT_EQ(country_line(table, germany, {}), "GERMANY");
    EXPECT_EQ(country_line(table, germany, {"pt-br"}), "ALEMANHA");
    EXPECT_EQ(country_line(table, germany, {"xx", "de"}), "DEUTSCHLAND");
    EXPECT_EQ(country_line(table, *country_by_code(table, "KR"), {}), "SOUTH KOREA");
}

} // namespace
