// Merge files as real exports shape them, read into label lines: CSV from
// spreadsheets, mail programs and address books (separators, byte order
// marks, UTF-16, quotes over line breaks, their header names), vCard from
// phones and address books (2.1 quoted-printable, 4.0 with two addresses),
// and the hostile ones, each failing with a message naming the place.
#include <gtest/gtest.h>

#include "qlprint/diagnostics.h"
#include "qlprint/input/csv.h"
#include "qlprint/input/csv_fields.h"
#include "qlprint/input/merge_source.h"
#include "qlprint/input/text_encoding.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

using Labels = std::vector<std::vector<std::string>>;

// Runs whole merge files, held as strings, through parse_merge and compares the label lines,
// source positions and messages that come out. One table pairs inputs and options with the labels
// expected, another with the exact text of the Failure, and a last test calls detect_separator and
// known_column directly. The helpers here reduce a result to plain lines or to a message, so that
// a mismatch can be read at once. A contact with two addresses gives two labels unless an address
// type is chosen.
Labels lines_of(const std::vector<MergeRecord>& records) {
    Labels labels;
    for (const MergeRecord& record : records)
        labels.push_back(record.lines);
    return labels;
}

std::vector<MergeRecord> parse(const std::string& bytes, const MergeChoice& choice = {}) {
    Reports reports;
    return parse_merge(bytes, choice, "in.csv", reports);
}

// When nothing is thrown the result is a text that no expected message equals, so an input that
// wrongly succeeds shows up as a mismatch.
std::string failure_of(const std::string& bytes, const MergeChoice& choice = {}) {
    try {
        parse(bytes, choice);
    } catch (const Failure& failure) {
        return failure.message;
    }
    return "(no failure)";
}

struct Shape {
    const char* what;
    std::string bytes;
    // Filled by position in the tables: format, address type, encoding, --fields, and last the
    // home country, whose name is left off the labels.
    MergeChoice choice;
    Labels labels;
};

TEST(QlprintMergeSource, RealExports) {
    const std::string thunderbird_header =
        "First Name,Last Name,Display Name,Nickname,Primary Email,Home Address,Home Address 2,"
        "Home City,Home State,Home ZipCode,Home Country,Work Address,Work Address 2,Work City,"
        "Work State,Work ZipCode,Work Country,Organization\r\n";
    const std::string outlook_header =
        "First Name,Middle Name,Last Name,Company,Business Street,Business City,"
        "Business State,Business Postal Code,Business Country/Region,Home Street,Home City,"
        "Home State,Home Postal Code,Home Country/Region\r\n";
    const std::string outlook_row =
        "Ann,B.,Lee,Lee & Co,1 Office Park,Dallas,TX,75201,United States,"
        "9 Elm St,Plano,TX,75023,United States\r\n";
    const std::string google =
        "Name,Given Name,Family Name,Organization 1 - Name,Address 1 - Type,Address 1 - Street,"
        "Address 1 - City,Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,"
        "Address 1 - Country,Address 2 - Type,Address 2 - Street,Address 2 - City\n"
        "Ζωή Παπαδοπούλου,Ζωή,Παπαδοπούλου,,Home,Οδός Ερμού 10,Αθήνα,,,105 63,Greece,"
        "Work,\"Тверская ул., 7\",Москва\n";
    const std::string vcard21 =
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
        "TEL;CELL:+49 30 1234567\r\n"
        "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 5=0D=0AHinterh=\r\n"
        "aus;Berlin;;10115;Deutschland\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:Ni\xf1o;Jos\xe9\r\n"
        "ADR;WORK;CHARSET=ISO-8859-1:;;Calle Mayor 1, 2\xBA;Madrid;;28013;Spain\r\nEND:VCARD\r\n";
    const std::string vcard40 =
        "BEGIN:VCARD\nVERSION:4.0\nFN:Dr. Anna Schmidt\nN:Schmidt;Anna;;Dr.;\n"
        "ORG:Acme\\, Inc.;Research\n"
        "ADR;TYPE=home;LABEL=\"12 Elm Street\\nSpringfield\":;;12 Elm Street;Springfield;IL;"
        "62701;USA\n"
        "item1.ADR;TYPE=\"work,pref\":;Suite 400;1 Corporate Plaza,Floor 4;Chicago;IL;60601;U\n"
        " SA\n"
        "PHOTO:data:image/png;base64,iVBORw0KGgo\n AAAANSUhEUgAA\nEND:VCARD\n";

    const Shape shapes[] = {
        {"a spreadsheet's semicolons after a byte order mark",
         "\xEF\xBB\xBFName;Street;City;State;ZIP\r\n\"M\xC3\xBCller; J\xC3\xBCrgen\";"
         "Hauptstra\xC3\x9F"
         "e 5;Berlin;;10115\r\n;;;;\r\nJo;\"1 \"\"Main\"\" St\";Troy;NY;12180\r\n",
         {},
         {{"Müller; Jürgen", "Hauptstraße 5", "Berlin 10115"},
          {"Jo", "1 \"Main\" St", "Troy, NY 12180"}}},
        {"a mail program's line breaks inside quotes",
         thunderbird_header +
             "Jane,Doe,Jane Doe,,jd@example.org,\"Flat 2\r\n3 High St\",,Leeds,,LS1 4AP,UK,"
             ",,,,,,Doe Ltd\r\n",
         {},
         {{"Jane Doe", "Doe Ltd", "Flat 2", "3 High St", "LEEDS", "LS1 4AP", "UNITED KINGDOM"}}},
        {"a spreadsheet's Unicode text, UTF-16 LE with tabs",
         utf16_bytes("Name\tAddress 1\tAddress 2\tCity\tPostal Code\tCountry\r\n"
                     "Søren Ås\tNørregade 1\t\tKøbenhavn\t1165\tDenmark\r\n",
                     true, true),
         MergeChoice{"", "", "", "", "denmark"},
         {{"Søren Ås", "Nørregade 1", "1165 København"}}},
        {"UTF-16 BE",
         utf16_bytes("Name,City\nÉlodie,Orléans\n", false, true),
         {},
         {{"Élodie", "Orléans"}}},
        {"home and business addresses, each a label",
         outlook_header + outlook_row,
         {},
         {{"Ann B. Lee", "Lee & Co", "1 Office Park", "Dallas, TX 75201", "UNITED STATES"},
          {"Ann B. Lee", "Lee & Co", "9 Elm St", "Plano, TX 75023", "UNITED STATES"}}},
        {"--merge-type home, home country",
         outlook_header + outlook_row,
         MergeChoice{"", "home", "", "", "United States."},
         {{"Ann B. Lee", "Lee & Co", "9 Elm St", "Plano, TX 75023"}}},
        {"numbered addresses with their types",
         google,
         MergeChoice{"", "work", "", "", ""},
         {{"Ζωή Παπαδοπούλου", "Тверская ул., 7", "Москва"}}},
        {"a phone's vCard 2.1, quoted-printable and ISO-8859-1",
         vcard21,
         {},
         {{"Jürgen Müller", "Hauptstraße 5", "Hinterhaus", "10115 Berlin", "GERMANY"},
          {"José Niño", "Calle Mayor 1, 2º", "28013 Madrid", "SPAIN"}}},
        {"vCard 4.0 with two addresses",
         vcard40,
         MergeChoice{"", "", "", "", "USA"},
         {{"Dr. Anna Schmidt", "Acme, Inc.", "12 Elm Street", "Springfield, IL 62701"},
          {"Dr. Anna Schmidt", "Acme, Inc.", "1 Corporate Plaza", "Floor 4", "Suite 400",
           "Chicago, IL 60601"}}},
        {"vCard 4.0, the work address",
         vcard40,
         MergeChoice{"", "work", "", "", ""},
         {{"Dr. Anna Schmidt", "Acme, Inc.", "1 Corporate Plaza", "Floor 4", "Suite 400",
           "Chicago, IL 60601", "UNITED STATES"}}},
        {"a header with no known name: each column a line",
         "Col A,Col B\nx,y\n,z\n",
         {},
         {{"Col A", "Col B"}, {"x", "y"}, {"z"}}},
        {"--fields by name and number",
         outlook_header + outlook_row,
         MergeChoice{"", "", "", "last name, First Name ; 4;Home City,home state,13", ""},
         {{"Lee Ann", "Lee & Co", "Plano TX 75023"}}},
        {"--fields, a country alone on its line left off where it is the home country",
         "Name,Country\nA,Norway\nB,Sweden\n",
         MergeChoice{"", "", "", "Name;Country", "norway"},
         {{"A"}, {"B", "Sweden"}}},
        {"an address in one cell beside its street lines repeats them: not printed twice",
         "Name,Street,City,Mailing Address\nAnn,1 Elm St,Troy,\"1 Elm St\nTroy\"\n",
         {},
         {{"Ann", "1 Elm St", "Troy"}}},
        {"--fields without a header",
         "a,b,c\n",
         MergeChoice{"", "", "", "3;1,2", ""},
         {{"c", "a b"}}},
        {"Latin-1 by --encoding",
         "Name;Town\nRen\xe9;Besan\xe7on\n",
         MergeChoice{"", "", "LATIN1", "", ""},
         {{"René", "Besançon"}}},
        {"--merge-format csv on a vCard",
         "BEGIN:VCARD,x\n",
         MergeChoice{"csv", "", "", "", ""},
         {{"BEGIN:VCARD", "x"}}},
        {"no line end at the end, lone CRs", "Name,City\rA,B\rC,D", {}, {{"A", "B"}, {"C", "D"}}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        try {
            EXPECT_EQ(lines_of(parse(shape.bytes, shape.choice)), shape.labels);
        } catch (const Failure& failure) {
            ADD_FAILURE() << failure.message;
        }
    }
}

TEST(QlprintMergeSource, RecordsSayWhereTheyCameFrom) {
    const auto records = parse("Name,Street\nA,\"1\n2\"\nB,3\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(record_name(records[0]), "record 1 (line 2)");
    EXPECT_EQ(record_name(records[1]), "record 2 (line 4)");
    Reports reports;
    const auto left =
        parse_merge("BEGIN:VCARD\nVERSION:3.0\nFN:A\nADR;TYPE=WORK:;;1 St;X;;;\nEND:VCARD\n"
                    "BEGIN:VCARD\nVERSION:3.0\nFN:B\nADR;TYPE=HOME:;;2 St;Y;;;\nEND:VCARD\n",
                    MergeChoice{"", "home", "", "", ""}, "c.vcf", reports);
    EXPECT_EQ(lines_of(left), (Labels{{"B", "2 St", "Y"}}));
    EXPECT_EQ(left[0].line, 9);
    EXPECT_EQ(reports.lines,
              std::vector<std::string>{
                  "c.vcf: 1 contact has no home address (the first at line 1); not printed"});
}

// What a CSV holds and does not print is said, each kind in one line:
// columns of text the header does not know, a part's second column, rows
// that make no label.
TEST(QlprintMergeSource, NothingDroppedUnsaid) {
    const struct {
        const char* what;
        std::string bytes;
        MergeChoice choice;
        Labels labels;
        std::vector<std::string> notes;
    } cases[] = {
        {"columns unknown, an empty one not named",
         "Name,City,Phone,Fax,\nAnn,Oslo,123,,x\n",
         {},
         {{"Ann", "Oslo"}},
         {"in.csv: left out: Phone, column 5"}},
        {"fields past the header's columns",
         "Name,City\nAnn,Oslo,x\nBo,Lund,,y\n",
         {},
         {{"Ann", "Oslo"}, {"Bo", "Lund"}},
         {"in.csv: left out: column 3 (past the header), column 4 (past the header)"}},
        {"a part's second column",
         "Salutation,First Name,Title\nDr.,Ann,CEO\n",
         {},
         {{"Dr. Ann"}},
         {"in.csv: left out: Title"}},
        {"rows of nothing known",
         "Name,City,Phone\nAnn,Oslo,\n,,555\n,,556\n",
         {},
         {{"Ann", "Oslo"}},
         {"in.csv: left out: Phone",
          "in.csv: 2 rows with nothing in the columns known (the first at line 3); no label for "
          "them"}},
        {"a row of nothing in the fields chosen",
         "a,b,c\n,,x\nd,,\n",
         MergeChoice{"", "", "", "1;2", ""},
         {{"a", "b"}, {"d"}},
         {"in.csv: 1 row with nothing in the fields chosen (line 2); no label for it"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports reports;
        EXPECT_EQ(lines_of(parse_merge(c.bytes, c.choice, "in.csv", reports)), c.labels);
        EXPECT_EQ(reports.lines, c.notes);
    }
}

TEST(QlprintMergeSource, HostileInputFailsNamingThePlace) {
    const struct {
        const char* what;
        std::string bytes;
        MergeChoice choice;
        std::string message;
    } cases[] = {
        {"an empty file", "", {}, "in.csv: no addresses in it; nothing printed"},
        {"only blank lines and separators",
         "\r\n;;\r\n",
         {},
         "in.csv: no addresses in it; nothing printed"},
        {"bad UTF-8",
         "Name,City\nAnn,Z\xfcrich\n",
         {},
         "in.csv line 2, byte 6: the byte 0xFC is not UTF-8; say the file's encoding with "
         "--encoding (for example --encoding WINDOWS-1252)"},
        {"a quote never closed",
         "Name,City\nA,\"B\nC,D\n",
         {},
         "in.csv line 2: a quote opened there is never closed"},
        {"a NUL",
         std::string("Name,City\nA,B\0C\n", 15),
         {},
         "in.csv line 2, byte 4: a NUL character; not the text of an address file"},
        {"a line past the limit",
         "Name\n" + std::string(max_source_line_bytes + 1, 'x'),
         {},
         "in.csv line 2: longer than 1024 KiB; not an address file"},
        {"a vCard without END",
         "BEGIN:VCARD\nVERSION:3.0\nFN:A\n",
         {},
         "in.csv line 1: a vCard begun here has no END:VCARD"},
        {"a vCard inside another",
         "BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nEND:VCARD\n",
         {},
         "in.csv line 3: a vCard begins inside the one begun at line 1, which has no END:VCARD"},
        {"text outside any vCard",
         "BEGIN:VCARD\nFN:A\nEND:VCARD\nhello\n",
         {},
         "in.csv line 4: outside any vCard (BEGIN:VCARD ... END:VCARD)"},
        {"a vCard line without a colon",
         "BEGIN:VCARD\nFN A\nEND:VCARD\n",
         {},
         "in.csv line 2: \"FN A\" is not \"NAME:value\""},
        {"a vCard value not UTF-8",
         "BEGIN:VCARD\nFN:Jos\xe9\nEND:VCARD\n",
         {},
         "in.csv line 2: FN holds the byte 0xE9, not UTF-8; say its CHARSET, or the file's "
         "encoding with --encoding"},
        {"nine lines",
         "a,b,c,d,e,f,g,h,i\n",
         {},
         "in.csv record 1 (line 1): 9 lines; a label holds 8 (--fields chooses the columns)"},
        {"an unknown encoding", "x", MergeChoice{"", "", "NO-SUCH-CODE", "", ""},
         "--encoding: \"NO-SUCH-CODE\" is not an encoding this system converts (iconv -l "
         "lists them)"},
        {"a byte not of the encoding", "A\nB\xe9\n", MergeChoice{"", "", "ASCII", "", ""},
         "in.csv line 2 (byte 4 of the file): the byte 0xE9 is not ASCII"},
        {"UTF-16 cut short",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         {},
         "in.csv line 1 (byte 3 of the file): the file ends inside a character of UTF-16LE"},
        {"a column not in the header", "Name,City\nA,B\n", MergeChoice{"", "", "", "Name;Town", ""},
         "--fields: in.csv has no column \"Town\" in its header (line 1)"},
        {"an empty column in --fields", "Name\nA\n", MergeChoice{"", "", "", "Name;;City", ""},
         "--fields: \"Name;;City\" has an empty column (\"A;B,C\": ';' between lines, ',' "
         "between columns on a line)"},
        {"--fields on a vCard", "BEGIN:VCARD\nEND:VCARD\n", MergeChoice{"", "", "", "1", ""},
         "--fields: only for CSV, not for vCard"},
        {"an unknown type", "x", MergeChoice{"", "office", "", "", ""},
         "--merge-type: \"office\" is not home or work"},
        {"an unknown format", "x", MergeChoice{"xls", "", "", "", ""},
         "--merge-format: \"xls\" is not csv or vcard"},
        {"a column number past the widest row", "a,b,c\nd,e\n", MergeChoice{"", "", "", "2;99", ""},
         "--fields: column 99 is not in in.csv, whose rows have 3 columns (numbered from 1)"},
        {"a column named, --header no", "Name\nA\n", MergeChoice{"", "", "", "Name", "", "", "no"},
         "--fields: names columns by their header, and --header no says there is none"},
        {"--merge-type with --fields", "Home Street\nA\n", MergeChoice{"", "home", "", "1", ""},
         "--merge-type: not with --fields, which names the columns printed (name those of the "
         "home address in it)"},
        {"an unknown --header", "x", MergeChoice{"", "", "", "", "", "", "maybe"},
         "--header: \"maybe\" is not yes or no"},
        {"--header on a vCard", "BEGIN:VCARD\nEND:VCARD\n",
         MergeChoice{"", "", "", "", "", "", "yes"}, "--header: only for CSV, not for vCard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failure_of(c.bytes, c.choice), c.message);
    }
}

TEST(QlprintMergeSource, SeparatorsAndHeaderNames) {
    EXPECT_EQ(detect_separator("a;b;c,d\n1,2,3,4,5"), ';');
    EXPECT_EQ(detect_separator("a\tb,c\tx"), '\t');
    EXPECT_EQ(detect_separator("\"a;b;c\",d\n"), ',');
    EXPECT_EQ(detect_separator("name"), ',');
    // Excel's first line says the separator and is no row.
    EXPECT_EQ(detect_separator("sep=;\r\na,b;c\n"), ';');
    EXPECT_EQ(detect_separator("sep=\t\na,b"), '\t');
    const CsvTable table = parse_csv("sep=,\na,b\n", ',', "in.csv");
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].fields, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(table.rows[0].line, 2);
    EXPECT_EQ(parse_csv("sep=;x\n", ',', "in.csv").rows[0].fields,
              std::vector<std::string>{"sep=;x"});
    const struct {
        const char* header;
        Part part;
        int address;
    } known[] = {
        {"  Given_Name ", Part::given, 0},
        {"SURNAME", Part::family, 0},
        {"Home Postal Code", Part::postal_code, 1},
        {"Business Street 2", Part::street, 2},
        {"Work ZipCode", Part::postal_code, 2},
        {"Address 3 - Region", Part::region, 13},
        {"Address 1 - Street", Part::street, 11},
        {"address 1", Part::street, 0},
        {"Country/Region", Part::country, 0},
        {"Province", Part::region, 0},
        // By Unicode case folding and without accents.
        {"Pais", Part::country, 0},
        {"PAÍS", Part::country, 0},
        {"plz", Part::postal_code, 0},
        {"MIEJSCOWOŚĆ", Part::city, 0},
        {"Strasse", Part::street, 0},
        {"STRASSE", Part::street, 0},
        {"Codigo_Postal", Part::postal_code, 0},
        {"Citta", Part::city, 0},
        // Typed by a word before or after the part, or in parentheses.
        {"Straße geschäftlich 2", Part::street, 2},
        {"Ort privat", Part::city, 1},
        {"Rue (bureau)", Part::street, 2},
        {"Calle del trabajo", Part::street, 2},
        {"Weiteres/r Land/Region", Part::country, 3},
        {"Home Address PO Box", Part::po_box, 1},
        {"Other Address PO Box", Part::po_box, 3},
        {"Mailing Street", Part::street, 4},
        {"Mailing Zip/Postal Code", Part::postal_code, 4},
        {"Shipping City", Part::city, 6},
        {"State/Region", Part::region, 0},
        {"Apt/Suite", Part::extended, 0},
        {"City/State/Zip", Part::city_line, 0},
        {"Ciudad de residencia", Part::city, 1},
        {"Calle del domicilio", Part::street, 1},
        {"CAP (uff.)", Part::postal_code, 2},
        {"Via (ab.)", Part::street, 1},
        {"Default Address Address1", Part::street, 7},
        {"Default Address Province Code", Part::region, 7},
        {"Street Address 2", Part::street, 0},
        {"Mailing Address", Part::whole, 0},
        {"Title", Part::prefix, 0},
        {"Weitere Vornamen", Part::middle, 0},
    };
    for (const auto& k : known) {
        SCOPED_TRACE(k.header);
        const auto role = known_column(k.header);
        ASSERT_TRUE(role.has_value());
        EXPECT_EQ(role->part, k.part);
        EXPECT_EQ(role->address, k.address);
    }
    // The type of a numbered address, in the words of typed columns.
    EXPECT_EQ(label_group("* Home"), home_group);
    EXPECT_EQ(label_group("Geschäftlich"), work_group);
    EXPECT_EQ(label_group("Arbeit"), work_group);
    EXPECT_EQ(label_group("Mobile"), 0);
    for (const char* unknown : {"E-mail Address", "Phone", "Address 1 - Formatted", "Notes",
                                "Home Phone", "Job Title", "Private", "Office Location",
                                "Telefon privat", "Weiteres Fax", "Billing Information", ""})
        EXPECT_FALSE(known_column(unknown).has_value()) << unknown;
}

} // namespace
