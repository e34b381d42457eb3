// The finer points of reading a vCard and making a label of a contact: a
// value's types, LABEL forms, lines counted as a user counts them, CHARSET
// faults, and a company's contact printed once, from CSV too.
#include <gtest/gtest.h>

#include "qlprint/diagnostics.h"
#include "qlprint/input/merge_source.h"
#include "qlprint/input/vcard.h"

namespace {

using Labels = std::vector<std::vector<std::string>>;

Labels read(const std::string& bytes, const MergeChoice& choice = {}) {
    Reports reports;
    Labels labels;
    for (const MergeRecord& record : parse_merge(bytes, choice, "c.vcf", reports))
        labels.push_back(record.lines);
    return labels;
}

std::string failure_of(const std::string& bytes) {
    try {
        read(bytes);
    } catch (const Failure& failure) {
        return failure.message;
    }
    return "(no failure)";
}

MergeChoice in_language(const char* language) {
    MergeChoice choice;
    choice.language = language;
    return choice;
}

std::string card(const std::string& lines, const char* version = "3.0") {
    return std::string("BEGIN:VCARD\nVERSION:") + version + "\nFN:A\n" + lines + "END:VCARD\n";
}

TEST(QlprintVcard, EveryTypeOfAnAddressCounts) {
    const struct {
        const char* what;
        std::string adr;
        bool home, work;
    } cases[] = {
        {"TYPE=HOME,WORK", "ADR;TYPE=HOME,WORK:;;1 St;X;;;\n", true, true},
        {"TYPE=HOME;TYPE=WORK", "ADR;TYPE=HOME;TYPE=WORK:;;1 St;X;;;\n", true, true},
        {"quoted", "ADR;TYPE=\"work,home\":;;1 St;X;;;\n", true, true},
        {"2.1's bare words", "ADR;HOME;WORK:;;1 St;X;;;\n", true, true},
        {"postal words among them", "ADR;TYPE=dom,postal,parcel,home,work:;;1 St;X;;;\n", true,
         true},
        {"work alone", "ADR;TYPE=work;TYPE=pref:;;1 St;X;;;\n", false, true},
    };
    // A second address of the other type shows that the first is not
    // taken for want of one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes =
            card(c.adr + "ADR;TYPE=HOME:;;2 St;Y;;;\nADR;TYPE=WORK:;;3 St;Z;;;\n");
        const Labels home = read(bytes, MergeChoice{"", "home", "", "", ""});
        const Labels work = read(bytes, MergeChoice{"", "work", "", "", ""});
        EXPECT_EQ(home.size(), c.home ? 2u : 1u);
        EXPECT_EQ(work.size(), c.work ? 2u : 1u);
        EXPECT_EQ(read(bytes).size(), 3u);
    }
}

TEST(QlprintVcard, LabelsWhereAnAddressHasNoParts) {
    const struct {
        const char* what;
        std::string bytes;
        Labels labels;
    } cases[] = {
        {"4.0's LABEL parameter, \\n between lines",
         card("ADR;LABEL=\"1 Rue X\\n75001 Paris\":;;;;;;\n", "4.0"),
         {{"A", "1 Rue X", "75001 Paris"}}},
        {"its ^n and ^' escapes",
         card("ADR;LABEL=\"The ^'Old^' Mill^n2 Lane\":;;;;;;\n", "4.0"),
         {{"A", "The \"Old\" Mill", "2 Lane"}}},
        {"an ADR with parts keeps them",
         card("ADR;LABEL=\"other\":;;1 St;X;;;\n", "4.0"),
         {{"A", "1 St", "X"}}},
        {"3.0's LABEL fills an empty ADR of its type",
         card("ADR;TYPE=HOME:;;;;;;\nLABEL;TYPE=HOME:9 Elm\\nTown\n"),
         {{"A", "9 Elm", "Town"}}},
        {"a LABEL beside an ADR of parts of its type is not printed twice",
         card("ADR;TYPE=HOME:;;1 St;X;;;\nLABEL;TYPE=HOME:1 St\\nX\n"),
         {{"A", "1 St", "X"}}},
        {"a LABEL of another type is an address of its own",
         card("ADR;TYPE=HOME:;;1 St;X;;;\nLABEL;TYPE=WORK:2 Rd\\nY\n"),
         {{"A", "1 St", "X"}, {"A", "2 Rd", "Y"}}},
        {"two LABELs of one type, no ADR",
         card("LABEL;TYPE=HOME:1 St\\nX\nLABEL;TYPE=HOME:2 Rd\\nY\n"),
         {{"A", "1 St", "X"}, {"A", "2 Rd", "Y"}}},
        {"2.1 quoted-printable LABEL",
         card("LABEL;WORK;ENCODING=QUOTED-PRINTABLE:5 Quay=0D=0AHull\n", "2.1"),
         {{"A", "5 Quay", "Hull"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.bytes), c.labels);
    }
}

TEST(QlprintVcard, ACompanysContactPrintsTheCompanyOnce) {
    const struct {
        const char* what;
        std::string bytes;
        Labels labels;
    } cases[] = {
        {"FN the company",
         "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:Acme\nORG:Acme;\nEND:VCARD\n",
         {{"Acme"}}},
        {"FN the company in another case and form",
         "BEGIN:VCARD\nVERSION:3.0\nFN:CAFE\xCC\x81 LUMIE\xCC\x80RE\nORG:Caf\xC3\xA9 "
         "Lumi\xC3\xA8re\nEND:VCARD\n",
         {{"Café Lumière"}}},
        {"no FN, N empty", "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nORG:Acme\nEND:VCARD\n", {{"Acme"}}},
        {"shown as a company, a person's name beside it",
         "BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jo;;;\nFN:Jo Doe\nORG:Acme\nX-ABShowAs:COMPANY\n"
         "END:VCARD\n",
         {{"Acme"}}},
        {"a person at a company keeps both",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Jo Doe\nORG:Acme\nX-ABShowAs:PERSON\nEND:VCARD\n",
         {{"Jo Doe", "Acme"}}},
        {"a CSV contact whose name is its company",
         "Name,Company,Street,City\nACME Ltd,Acme Ltd,1 St,Leeds\nJo,Acme Ltd,2 St,York\n",
         {{"Acme Ltd", "1 St", "Leeds"}, {"Jo", "Acme Ltd", "2 St", "York"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.bytes), c.labels);
    }
}

TEST(QlprintVcard, TheHomeCountryInAnySpelling) {
    const std::string bytes = card("ADR:;;Tverskaya 7;Moskva;;125009;Россия\n");
    for (const char* home :
         {"россия", "РОССИЯ", " Россия. ", "Russia", "Russian Federation", "ru", "RUS", "Russland"})
        EXPECT_EQ(read(bytes, MergeChoice{"", "", "", "", home}),
                  (Labels{{"A", "Tverskaya 7", "Moskva", "125009"}}))
            << home;
    EXPECT_EQ(read(bytes, MergeChoice{"", "", "", "", "Germany"}).front().back(),
              "RUSSIAN FEDERATION");
    // Without accents, as people type a name: "Osterreich" is "Österreich",
    // and a decomposed O with its diaeresis the composed one.
    const std::string austria = card("ADR:;;Lindenstraße 3;Wien;;1010;Österreich\n");
    for (const char* home : {"osterreich", "OSTERREICH", "O\xCC\x88sterreich"})
        EXPECT_EQ(read(austria, MergeChoice{"", "", "", "", home}),
                  (Labels{{"A", "Lindenstraße 3", "1010 Wien"}}))
            << home;
    // A country no table knows is compared as written, and keeps the plain
    // layout.
    const std::string atlantis = card("ADR:;;1 Deep Rd;Poseidonia;;77;Atlantis\n");
    EXPECT_EQ(read(atlantis, MergeChoice{"", "", "", "", "ATLANTIS."}),
              (Labels{{"A", "1 Deep Rd", "Poseidonia 77"}}));
    EXPECT_EQ(read(atlantis), (Labels{{"A", "1 Deep Rd", "Poseidonia 77", "Atlantis"}}));
}

// Apple's X-ABADR beside an ADR of its group names the country where the
// ADR's own country is empty or not known.
TEST(QlprintVcard, AppleCountryCodeBesideAnAddress) {
    const std::string bytes =
        card("item1.ADR;type=HOME:;;Hauptstraße 5;Berlin;;10115;\nitem1.X-ABADR:de\n"
             "item2.ADR;type=WORK:;;Rue 1;Paris;;75001;Frankreich\nitem2.X-ABADR:fr\n"
             "ADR:;;3 Elm St;Leeds;;LS1 4AP;\nitem3.X-ABADR:gb\n");
    EXPECT_EQ(read(bytes), (Labels{{"A", "Hauptstraße 5", "10115 Berlin", "GERMANY"},
                                   {"A", "Rue 1", "75001 PARIS", "FRANCE"},
                                   {"A", "3 Elm St", "Leeds LS1 4AP"}}));
}

TEST(QlprintVcard, FaultsNameTheLineAUserCounts) {
    const struct {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"a text-mode copy's CR CR LF",
         "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN A\r\r\nEND:VCARD\r\r\n",
         "c.vcf line 3: \"FN A\" is not \"NAME:value\""},
        {"after a fold with a blank line in it",
         "BEGIN:VCARD\nPHOTO:abc\n\n def\nFN A\nEND:VCARD\n",
         "c.vcf line 5: \"FN A\" is not \"NAME:value\""},
        {"a CHARSET not known", card("ORG;CHARSET=X-NONE:Acme\n", "2.1"),
         "c.vcf line 4: ORG's CHARSET=X-NONE is not an encoding this system converts (iconv -l "
         "lists them)"},
        {"a value cut short in its CHARSET", card("ORG;CHARSET=SHIFT_JIS:\x93\n", "2.1"),
         "c.vcf line 4: ORG ends inside a character of its CHARSET=SHIFT_JIS"},
        {"a byte not of its CHARSET", card("ORG;CHARSET=US-ASCII:Caf\xe9\n", "2.1"),
         "c.vcf line 4: ORG holds the byte 0xE9, not of its CHARSET=US-ASCII"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failure_of(c.bytes), c.message);
    }
}

TEST(QlprintVcard, AlternativesAreOneInTheLanguageWanted) {
    const std::string bytes = card("ADR;ALTID=1;LANGUAGE=el:;;Ερμού 10;Αθήνα;;10563;Ελλάδα\n"
                                   "ADR;ALTID=1;LANGUAGE=en:;;Ermou 10;Athens;;10563;Greece\n"
                                   "ADR;ALTID=2;LANGUAGE=en:;;1 St;Rhodes;;;\n"
                                   "ADR:;;2 St;Corfu;;;\n",
                                   "4.0");
    const auto english = read(bytes, in_language("en-US"));
    EXPECT_EQ(english, (Labels{{"A", "Ermou 10", "10563 ATHENS", "GREECE"},
                               {"A", "1 St", "Rhodes"},
                               {"A", "2 St", "Corfu"}}));
    // The address in Greek, its country line in the first language that
    // translates it.
    EXPECT_EQ(read(bytes, in_language("el")).front(),
              (std::vector<std::string>{"A", "Ερμού 10", "10563 ΑΘΗΝΑ", "ΕΛΛΑΔΑ"}));
    EXPECT_EQ(read(bytes, in_language("fr:el")).front(),
              (std::vector<std::string>{"A", "Ερμού 10", "10563 ΑΘΗΝΑ", "GRÈCE"}));
    // None wanted there: the first alternative, the country line in English.
    EXPECT_EQ(read(bytes).front(),
              (std::vector<std::string>{"A", "Ερμού 10", "10563 ΑΘΗΝΑ", "GREECE"}));

    // With no language wanted there, the name and company follow the
    // address's, whatever order their alternatives are in.
    const std::string reversed =
        "BEGIN:VCARD\nVERSION:4.0\nFN;ALTID=1;LANGUAGE=en:Taro\nFN;ALTID=1;LANGUAGE=ja:太郎\n"
        "ORG;ALTID=2;LANGUAGE=en:Sakura\nORG;ALTID=2;LANGUAGE=ja:桜\n"
        "ADR;ALTID=3;LANGUAGE=ja:;;丸の内1;東京;;;\nADR;ALTID=3;LANGUAGE=en:;;Marunouchi "
        "1;Tokyo;;;\n"
        "END:VCARD\n";
    EXPECT_EQ(read(reversed, in_language("fr")), (Labels{{"太郎", "桜", "丸の内1", "東京"}}));
    EXPECT_EQ(read(reversed, in_language("en")),
              (Labels{{"Taro", "Sakura", "Marunouchi 1", "Tokyo"}}));
}

} // namespace
