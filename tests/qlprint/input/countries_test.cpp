// Real addresses of every continent, each as its country's post lays it
// out: the order of the parts, the separators, the parts in capitals, the
// own script's order for Japan, China, Korea and Taiwan, and the country
// last in capitals in the language asked, known by any of its names.
#include <gtest/gtest.h>

#include "qlprint/diagnostics.h"
#include "qlprint/input/merge_source.h"

namespace {

// One address as an address book's columns hold it.
struct Row {
    std::string name, company, street, district, city, region, postal_code, country,
        sorting_code = {};
};

std::string csv_field(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string csv_of(const Row& row) {
    std::string csv = "Name,Company,Street,District,City,State,Postal Code,Country,Sorting Code\n";
    for (const std::string* field :
         {&row.name, &row.company, &row.street, &row.district, &row.city, &row.region,
          &row.postal_code, &row.country, &row.sorting_code}) {
        if (field != &row.name) csv += ',';
        csv += csv_field(*field);
    }
    return csv + "\n";
}

struct Case {
    const char* what;
    Row row;
    std::vector<std::string> lines;
    std::string language = {}; // the country line's, --language
    std::string home = {};     // --home-country
};

TEST(QlprintCountries, EachAddressAsItsPostAsks) {
    const Case cases[] = {
        // North America
        {"United States",
         {"Jane Doe", "", "1600 Pennsylvania Ave NW", "", "Washington", "DC", "20500", "USA"},
         {"Jane Doe", "1600 Pennsylvania Ave NW", "Washington, DC 20500", "UNITED STATES"}},
        {"United States, at home in another spelling",
         {"Jane Doe", "", "1 Main St", "", "Springfield", "IL", "62704", "U.S.A."},
         {"Jane Doe", "1 Main St", "Springfield, IL 62704"},
         "",
         "United States"},
        {"Canada: capitals, two blanks before the postal code",
         {"Ann Lee", "House of Commons", "111 Wellington St", "", "Ottawa", "ON", "k1a 0a6",
          "Canada"},
         {"Ann Lee", "House of Commons", "111 Wellington St", "OTTAWA ON  K1A 0A6", "CANADA"}},
        {"Mexico: the colonia, then postcode before the city",
         {"Luis Pérez", "", "Plaza de la Constitución S/N", "Centro", "Ciudad de México", "CDMX",
          "06600", "México"},
         {"Luis Pérez", "Plaza de la Constitución S/N", "Centro", "06600 Ciudad de México, CDMX",
          "MEXICO"}},
        // South America
        {"Brazil: city and state, the CEP on its own line",
         {"João Silva", "", "Rua Augusta 100", "", "São Paulo", "SP", "01305-000", "Brasil"},
         {"João Silva", "Rua Augusta 100", "São Paulo - SP", "01305-000", "BRAZIL"}},
        {"Argentina",
         {"Ana Gómez", "", "Av. Rivadavia 1864", "", "Buenos Aires", "", "C1033AAV", "Argentina"},
         {"Ana Gómez", "Av. Rivadavia 1864", "C1033AAV Buenos Aires", "ARGENTINA"}},
        // Europe
        {"United Kingdom: the post town and the postcode each on a line, in capitals",
         {"Ada Byron", "", "10 Downing Street", "", "London", "", "SW1A 2AA", "UK"},
         {"Ada Byron", "10 Downing Street", "LONDON", "SW1A 2AA", "UNITED KINGDOM"}},
        {"United Kingdom, a dependent locality",
         {"Tom Hall", "", "3 Otley Road", "Headingley", "Leeds", "West Yorkshire", "LS6 3AA",
          "England"},
         {"Tom Hall", "3 Otley Road", "Headingley", "LEEDS", "LS6 3AA", "UNITED KINGDOM"}},
        {"Ireland",
         {"Seán Murphy", "", "Upper Merrion Street", "", "Dublin 2", "", "d02 r583", "Éire"},
         {"Seán Murphy", "Upper Merrion Street", "Dublin 2", "D02 R583", "IRELAND"}},
        {"France: the company first, the city and CEDEX in capitals",
         {"Claire Dubois", "Société Générale", "29 boulevard Haussmann", "", "Paris", "", "75009",
          "FR", "Cedex 09"},
         {"Société Générale", "Claire Dubois", "29 boulevard Haussmann", "75009 PARIS CEDEX 09",
          "FRANCE"}},
        {"Germany by its own name",
         {"Anna Schmidt", "", "Platz der Republik 1", "", "Berlin", "Berlin", "11011",
          "Deutschland"},
         {"Anna Schmidt", "Platz der Republik 1", "11011 Berlin", "GERMANY"}},
        {"Germany in French, the line in French",
         {"Anna Schmidt", "", "Platz der Republik 1", "", "Berlin", "", "11011", "Allemagne"},
         {"Anna Schmidt", "Platz der Republik 1", "11011 Berlin", "ALLEMAGNE"},
         "fr"},
        {"Germany in Japanese, the line in English",
         {"Anna Schmidt", "", "Platz der Republik 1", "", "Berlin", "", "11011", "ドイツ"},
         {"Anna Schmidt", "Platz der Republik 1", "11011 Berlin", "GERMANY"}},
        {"Germany by its code, the line in German",
         {"Anna Schmidt", "", "Platz der Republik 1", "", "Berlin", "", "11011", "deu"},
         {"Anna Schmidt", "Platz der Republik 1", "11011 Berlin", "DEUTSCHLAND"},
         "de-AT"},
        {"the Netherlands: postcode, two blanks, the place in capitals",
         {"Jan van Dijk", "", "Binnenhof 1", "", "Den Haag", "", "2513 aa", "Holland"},
         {"Jan van Dijk", "Binnenhof 1", "2513 AA  DEN HAAG", "NETHERLANDS"}},
        {"Belgium",
         {"Marie Dupont", "", "Rue de la Loi 16", "", "Bruxelles", "", "1000", "Belgique"},
         {"Marie Dupont", "Rue de la Loi 16", "1000 BRUXELLES", "BELGIUM"}},
        {"Switzerland",
         {"Urs Meier", "", "Bundesplatz 3", "", "Bern", "BE", "3005", "Schweiz"},
         {"Urs Meier", "Bundesplatz 3", "3005 Bern", "SWITZERLAND"}},
        {"Austria",
         {"Eva Huber", "", "Ballhausplatz 2", "", "Wien", "", "1010", "Österreich"},
         {"Eva Huber", "Ballhausplatz 2", "1010 Wien", "AUSTRIA"}},
        {"Italy: the province's code after the city",
         {"Mario Rossi", "", "Piazza del Quirinale", "", "Roma", "rm", "00187", "Italia"},
         {"Mario Rossi", "Piazza del Quirinale", "00187 Roma RM", "ITALY"}},
        {"Spain",
         {"José García", "", "Calle Mayor 1", "", "Madrid", "", "28013", "España"},
         {"José García", "Calle Mayor 1", "28013 Madrid", "SPAIN"}},
        {"Portugal",
         {"Rui Costa", "", "Praça do Comércio", "", "Lisboa", "", "1100-148", "Portugal"},
         {"Rui Costa", "Praça do Comércio", "1100-148 LISBOA", "PORTUGAL"}},
        {"Sweden: the post town in capitals",
         {"Anna Svensson", "", "Storgatan 1", "", "Stockholm", "", "111 51", "Sverige"},
         {"Anna Svensson", "Storgatan 1", "111 51 STOCKHOLM", "SWEDEN"}},
        {"Norway",
         {"Ola Nordmann", "", "Karl Johans gate 1", "", "Oslo", "", "0154", "Norge"},
         {"Ola Nordmann", "Karl Johans gate 1", "0154 OSLO", "NORWAY"}},
        {"Denmark: the town as written",
         {"Mette Hansen", "", "Christiansborg Slotsplads 1", "", "København K", "", "1218",
          "Danmark"},
         {"Mette Hansen", "Christiansborg Slotsplads 1", "1218 København K", "DENMARK"}},
        {"Finland",
         {"Matti Virtanen", "", "Mannerheimintie 30", "", "Helsinki", "", "00100", "Suomi"},
         {"Matti Virtanen", "Mannerheimintie 30", "00100 HELSINKI", "FINLAND"}},
        {"Poland",
         {"Jan Kowalski", "", "ul. Wiejska 4", "", "Warszawa", "", "00-902", "Polska"},
         {"Jan Kowalski", "ul. Wiejska 4", "00-902 Warszawa", "POLAND"}},
        {"Greece in Greek: capitals without accents, the line in Greek",
         {"Ζωή Παπαδοπούλου", "", "Ερμού 10", "", "Αθήνα", "", "105 63", "Ελλάδα"},
         {"Ζωή Παπαδοπούλου", "Ερμού 10", "105 63 ΑΘΗΝΑ", "ΕΛΛΑΔΑ"},
         "el"},
        {"Russia in Cyrillic: the postcode last",
         {"Иван Петров", "", "ул. Тверская, 13", "", "Москва", "", "125032", "Россия"},
         {"Иван Петров", "ул. Тверская, 13", "Москва", "125032", "RUSSIAN FEDERATION"}},
        // Asia
        {"Japan in Latin letters",
         {"Taro Yamada", "", "1-1 Chiyoda", "", "Chiyoda-ku", "Tokyo", "100-8111", "Japan"},
         {"Taro Yamada", "1-1 Chiyoda", "Chiyoda-ku, TOKYO 100-8111", "JAPAN"}},
        {"Japan in its own script: postcode first, name last",
         {"山田太郎", "", "千代田1-1", "", "千代田区", "東京都", "100-8111", "日本"},
         {"〒100-8111", "東京都千代田区", "千代田1-1", "山田太郎", "日本"},
         "ja"},
        {"China in its own script, Beijing both province and city",
         {"王小明", "故宫博物院", "景山前街4号", "东城区", "北京市", "北京市", "100009", "中国"},
         {"100009", "北京市东城区", "景山前街4号", "故宫博物院", "王小明", "CHINA"}},
        {"Korea in its own script",
         {"김철수", "", "세종대로 209", "", "종로구", "서울특별시", "03171", "대한민국"},
         {"서울특별시 종로구", "세종대로 209", "김철수", "03171", "SOUTH KOREA"}},
        {"Korea in Latin letters",
         {"Kim Chul-soo", "", "209 Sejong-daero", "", "Jongno-gu", "Seoul", "03171", "South Korea"},
         {"Kim Chul-soo", "209 Sejong-daero", "Jongno-gu, Seoul 03171", "SOUTH KOREA"}},
        {"Taiwan in its own script",
         {"陳大文", "", "重慶南路一段122號", "中正區", "臺北市", "", "100", "臺灣"},
         {"100", "臺北市中正區", "重慶南路一段122號", "陳大文", "TAIWAN"}},
        {"India: the PIN after the city, the state on its own line",
         {"Ravi Kumar", "", "Marine Drive", "", "Mumbai", "Maharashtra", "400020", "India"},
         {"Ravi Kumar", "Marine Drive", "Mumbai 400020", "Maharashtra", "INDIA"}},
        {"Singapore",
         {"Tan Wei Ling", "", "1 Fullerton Square", "", "Singapore", "", "049178", "SG"},
         {"Tan Wei Ling", "1 Fullerton Square", "SINGAPORE 049178", "SINGAPORE"}},
        {"the United Arab Emirates: no postal code",
         {"Omar Ali", "", "Sheikh Zayed Road", "", "Dubai", "", "", "UAE"},
         {"Omar Ali", "Sheikh Zayed Road", "Dubai", "UNITED ARAB EMIRATES"}},
        // Africa
        {"South Africa",
         {"Thabo Nkosi", "", "Government Avenue", "", "Pretoria", "", "0002", "South Africa"},
         {"Thabo Nkosi", "Government Avenue", "Pretoria", "0002", "SOUTH AFRICA"}},
        {"Egypt",
         {"Ahmed Hassan", "", "El-Tahrir Square", "", "Cairo", "", "11511", "Egypt"},
         {"Ahmed Hassan", "El-Tahrir Square", "Cairo", "11511", "EGYPT"}},
        {"Kenya: the town in capitals",
         {"Wanjiru Kamau", "", "P.O. Box 30510", "", "Nairobi", "", "00100", "Kenya"},
         {"Wanjiru Kamau", "P.O. Box 30510", "NAIROBI", "00100", "KENYA"}},
        {"Nigeria",
         {"Chidi Okafor", "", "12 Awolowo Road", "Ikoyi", "Lagos", "Lagos State", "101233",
          "Nigeria"},
         {"Chidi Okafor", "12 Awolowo Road", "Ikoyi", "Lagos 101233", "Lagos State", "NIGERIA"}},
        // Oceania
        {"Australia: locality and state in capitals",
         {"Kate Smith", "", "1 Macquarie St", "", "Sydney", "nsw", "2000", "Australia"},
         {"Kate Smith", "1 Macquarie St", "SYDNEY NSW 2000", "AUSTRALIA"}},
        {"New Zealand",
         {"Aroha Ngata", "", "Molesworth Street", "", "Wellington", "", "6011", "NZ"},
         {"Aroha Ngata", "Molesworth Street", "Wellington 6011", "NEW ZEALAND"}},
        // No country known, and none written.
        {"a country no table knows: the plain layout, as written",
         {"Ann", "", "1 Deep Rd", "", "Poseidonia", "", "77", "Atlantis"},
         {"Ann", "1 Deep Rd", "Poseidonia 77", "Atlantis"}},
        {"no country: the home country's format",
         {"Anna Schmidt", "", "Platz der Republik 1", "", "Berlin", "", "11011", ""},
         {"Anna Schmidt", "Platz der Republik 1", "11011 Berlin"},
         "",
         "Deutschland"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeChoice choice;
        choice.language = c.language;
        choice.home_country = c.home;
        Reports reports;
        try {
            const std::vector<MergeRecord> records =
                parse_merge(csv_of(c.row), choice, "a.csv", reports);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].lines, c.lines);
        } catch (const Failure& failure) {
            ADD_FAILURE() << failure.message;
        }
    }
}

// Countries no table knows are named once each, in one note; a user's own
// pattern is taken over the built-in one.
TEST(QlprintCountries, UnknownCountriesNamedOnceAndOwnPatterns) {
    Reports reports;
    const std::string csv = "Name,City,Country\nA,X,Atlantis\nB,Y,atlantis.\nC,Z,Narnia\n"
                            "D,Berlin,Germany\n";
    parse_merge(csv, {}, "a.csv", reports);
    EXPECT_EQ(reports.lines,
              (std::vector<std::string>{"a.csv: countries not known: \"Atlantis\" (line 2), "
                                        "\"Narnia\" (line 4); laid out as written, the country "
                                        "as it is"}));

    MergeChoice choice;
    choice.formats = {{"DE", "%O%n%N%n%A%n%C (%Z)", "C", ""}};
    Reports none;
    const auto records =
        parse_merge("Name,Company,Street,City,Postal Code,Country\nA,B,S 1,Berlin,10115,DE\n",
                    choice, "a.csv", none);
    EXPECT_EQ(records.at(0).lines,
              (std::vector<std::string>{"B", "A", "S 1", "BERLIN (10115)", "GERMANY"}));
}

} // namespace
