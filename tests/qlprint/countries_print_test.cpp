// Addresses of sixteen countries printed by the program itself and read
// back from its PDF: each laid out as its post asks, the country last in
// capitals, the home country's line left off whether it is given or the
// locale's.
#include <gtest/gtest.h>

#include "tests/qlprint/qlprint_helpers.h"

namespace {

using Pages = std::vector<std::vector<std::string>>;

const char* const addresses = "Name,Street,City,State,Postal Code,Country\n"
                              "Jane Doe,1 Main St,Springfield,IL,62704,USA\n"
                              "Anna Schmidt,Hauptstraße 5,Berlin,,10115,Deutschland\n"
                              "Claire Dubois,8 rue de la Paix,Paris,,75002,FR\n"
                              "Ada Byron,10 Downing Street,London,,SW1A 2AA,United Kingdom\n"
                              "Jan de Vries,Damrak 1,Amsterdam,,1012 LG,Nederland\n"
                              "Urs Meier,Bahnhofstrasse 1,Zürich,,8001,Schweiz\n"
                              "Anna Svensson,Drottninggatan 1,Stockholm,,111 51,Sverige\n"
                              "Jan Kowalski,ul. Marszałkowska 1,Warszawa,,00-624,Polska\n"
                              "Mario Rossi,Via del Corso 1,Roma,RM,00186,Italia\n"
                              "José García,Calle Mayor 1,Madrid,,28013,España\n"
                              "Kate Smith,1 Macquarie St,Sydney,NSW,2000,Australia\n"
                              "Ann Lee,111 Wellington St,Ottawa,ON,K1A 0A6,Canada\n"
                              "Luis Pérez,Av. Juárez 10,Ciudad de México,CDMX,06600,México\n"
                              "Ravi Kumar,Marine Drive,Mumbai,Maharashtra,400020,India\n"
                              "Taro Yamada,1-1 Chiyoda,Chiyoda-ku,Tokyo,100-8111,Japan\n"
                              "João Silva,Rua Augusta 100,São Paulo,SP,01305-000,Brasil\n";

TEST(QlprintCountriesPrinted, SixteenCountriesAsTheirPostsAsk) {
    ScratchDir dir;
    write_file(dir.file("a.csv"), addresses);
    const RunResult run =
        run_qlprint_binary({"--merge", "a.csv", "--home-country", "United States"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // pdftotext reads the two blanks of Amsterdam's and Ottawa's lines as one.
    EXPECT_EQ(pdf_page_lines(dir.file("labels.pdf")),
              (Pages{{"Jane Doe", "1 Main St", "Springfield, IL 62704"},
                     {"Anna Schmidt", "Hauptstraße 5", "10115 Berlin", "GERMANY"},
                     {"Claire Dubois", "8 rue de la Paix", "75002 PARIS", "FRANCE"},
                     {"Ada Byron", "10 Downing Street", "LONDON", "SW1A 2AA", "UNITED KINGDOM"},
                     {"Jan de Vries", "Damrak 1", "1012 LG AMSTERDAM", "NETHERLANDS"},
                     {"Urs Meier", "Bahnhofstrasse 1", "8001 Zürich", "SWITZERLAND"},
                     {"Anna Svensson", "Drottninggatan 1", "111 51 STOCKHOLM", "SWEDEN"},
                     {"Jan Kowalski", "ul. Marszałkowska 1", "00-624 Warszawa", "POLAND"},
                     {"Mario Rossi", "Via del Corso 1", "00186 Roma RM", "ITALY"},
                     {"José García", "Calle Mayor 1", "28013 Madrid", "SPAIN"},
                     {"Kate Smith", "1 Macquarie St", "SYDNEY NSW 2000", "AUSTRALIA"},
                     {"Ann Lee", "111 Wellington St", "OTTAWA ON K1A 0A6", "CANADA"},
                     {"Luis Pérez", "Av. Juárez 10", "06600 Ciudad de México, CDMX", "MEXICO"},
                     {"Ravi Kumar", "Marine Drive", "Mumbai 400020", "Maharashtra", "INDIA"},
                     {"Taro Yamada", "1-1 Chiyoda", "Chiyoda-ku, TOKYO 100-8111", "JAPAN"},
                     {"João Silva", "Rua Augusta 100", "São Paulo - SP", "01305-000", "BRAZIL"}}));
}

// In a French locale, with no home country given, France is the home and
// the other countries' lines are in French; "none" turns the home off.
TEST(QlprintCountriesPrinted, TheLocaleGivesTheHomeAndTheLanguage) {
    ScratchDir dir;
    write_file(dir.file("a.csv"), "Name,Street,City,Postal Code,Country\n"
                                  "Claire Dubois,8 rue de la Paix,Paris,75002,France\n"
                                  "Anna Schmidt,Hauptstraße 5,Berlin,10115,Germany\n");
    const EnvVars french{{"LANG", "fr_FR.UTF-8"}};
    RunResult run = run_qlprint_binary({"--merge", "a.csv"}, dir.path, "", french);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pdf_page_lines(dir.file("labels.pdf")),
              (Pages{{"Claire Dubois", "8 rue de la Paix", "75002 PARIS"},
                     {"Anna Schmidt", "Hauptstraße 5", "10115 Berlin", "ALLEMAGNE"}}));
    run = run_qlprint_binary({"--merge", "a.csv", "--home-country", "none"}, dir.path, "", french);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pdf_page_lines(dir.file("labels.pdf")),
              (Pages{{"Claire Dubois", "8 rue de la Paix", "75002 PARIS", "FRANCE"},
                     {"Anna Schmidt", "Hauptstraße 5", "10115 Berlin", "ALLEMAGNE"}}));
    run = run_qlprint_binary({"--merge", "a.csv", "--home-country", "Atlantis"}, dir.path);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("qlprint: --home-country: \"Atlantis\" is not a country known", 0), 0u)
        << run.err;
}

} // namespace
