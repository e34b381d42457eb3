// The countries of ISO 3166-1 as people write them and as a label prints
// them: their codes and names from the iso-codes package, the translations
// of those names it installs for each language (read from its gettext
// catalogues directly, so no locale need be installed), and the names
// people write that it lacks (country_aliases.txt).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Country {
    std::string code;    // alpha-2, upper case: "DE"
    std::string alpha3;  // "DEU"
    std::string numeric; // "276"
    // The name printed in English: the common name where iso-codes gives
    // one ("Bolivia", "South Korea"), else its name ("Germany").
    std::string name;
    // iso-codes' name, official name and common name, those it has: the
    // messages its catalogues translate.
    std::vector<std::string> messages;
};

// Where the data is: iso-codes' JSON and the catalogues' root folder
// (LOCALE_DIR/LANG/LC_MESSAGES/iso_3166-1.mo).
struct CountryPlaces {
    std::string json = "/usr/share/iso-codes/json/iso_3166-1.json";
    std::string locale_dir = "/usr/share/locale";
};

struct CountryData; // the names' index and the catalogues read so far

struct CountryTable {
    std::vector<Country> countries; // in iso-codes' order
    // Why the names could not be read ("/usr/share/...: No such file or
    // directory"), for one note; empty when they were.
    std::string problem;
    std::shared_ptr<CountryData> data;
};

// The table of places: the JSON read whole and indexed. A JSON that cannot
// be read or parsed gives no countries and says why in problem.
CountryTable load_country_table(const CountryPlaces& places);

// The table of the installed iso-codes, loaded on first use, once a run.
const CountryTable& country_table();

// The country written names, or null: an alpha-2 or alpha-3 code in any
// case ("de", "DEU"), an English name (name, official or common), one of
// the aliases, or a translation: those of languages first (tags as
// language_tags makes them: "fr", "pt-br"), then those of every language
// installed. Names compare without accents, case folded, blanks and dots
// trimmed at the ends and runs of blanks as one: "  deutschland. " is DE.
// Catalogues are read when first needed and kept. Where a catalogue gives
// two countries one name, the one it names by its name or common name wins
// over one named by its official name, then the first in iso-codes' order;
// across every catalogue, the country most give the name, a spelling as
// written (ASCII case aside) before a folded one.
const Country* find_country(const CountryTable& table, std::string_view written,
                            const std::vector<std::string>& languages);

// The country of an alpha-2 code in any case, or null.
const Country* country_by_code(const CountryTable& table, std::string_view code);

// The country's line on a label: its name in the first of languages whose
// catalogue translates it (a tag's catalogue "pt_BR" for pt-br, then its
// primary language "pt"; "en" is English), else in English; in capital
// letters by Unicode's rules. "GERMANY", "ALLEMAGNE".
std::string country_line(const CountryTable& table, const Country& country,
                         const std::vector<std::string>& languages);
