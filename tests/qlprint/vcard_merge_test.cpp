// vCard exports through the real program: the language an address is
// printed in, chosen by --language, QLPRINT_LANGUAGE, the configuration
// file or the locale as gettext reads it; a company's card, an address of
// two types, a LABEL, a text-mode copy and the home country folded by
// Unicode rules, read back from the PDF; and the errors where one is due.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "tests/qlprint/qlprint_helpers.h"

namespace {

using Pages = std::vector<std::vector<std::string>>;

const std::filesystem::path vcards =
    std::filesystem::path(__FILE__).parent_path() / "input" / "vcards";

// Every variable that names a language unset, then env.
EnvVars without_languages(const EnvVars& env) {
    EnvVars all{{"LANGUAGE", ""}, {"LC_ALL", ""},           {"LC_MESSAGES", ""},
                {"LANG", ""},     {"QLPRINT_LANGUAGE", ""}, {"QLPRINT_HOME_COUNTRY", ""}};
    all.insert(all.end(), env.begin(), env.end());
    return all;
}

// Prints the export named (of vcards/) with options and env.
RunResult print_export(const ScratchDir& dir, const std::string& name,
                       const std::vector<std::string>& options, const EnvVars& env = {}) {
    write_file(dir.file(name), read_file((vcards / name).string()));
    std::vector<std::string> args{"--merge", name};
    args.insert(args.end(), options.begin(), options.end());
    return run_qlprint_binary(args, dir.path, "", without_languages(env));
}

TEST(QlprintVcardMerge, TheLanguageChoosesAmongAlternatives) {
    // The address in Japanese takes Japan's own order; the country line is
    // in the language chosen, English without one, and is left off where
    // the locale's territory makes Japan the home country.
    const std::vector<std::string> japanese{"〒100-0005", "東京都千代田区", "丸の内1-1",
                                            "山田商事",   "山田太郎",       "日本"};
    std::vector<std::string> japanese_english_line = japanese;
    japanese_english_line.back() = "JAPAN";
    const std::vector<std::string> english{"Taro Yamada", "Yamada Trading", "1-1 Marunouchi",
                                           "Chiyoda-ku, TOKYO 100-0005", "JAPAN"};
    const std::vector<std::string> english_at_home(english.begin(), english.end() - 1);
    const struct {
        const char* what;
        std::vector<std::string> options;
        EnvVars env;
        std::string config; // the configuration file, if any
        const std::vector<std::string>& first;
    } cases[] = {
        {"--language ja", {"--language", "ja"}, {}, "", japanese},
        {"--language en-US matches en", {"--language", "en-US"}, {}, "", english},
        {"none: the first alternative", {}, {}, "", japanese_english_line},
        {"LANG", {}, {{"LANG", "en_GB.UTF-8"}}, "", english},
        {"LANGUAGE's list before LANG, whose territory is home",
         {},
         {{"LANGUAGE", "fr:en"}, {"LANG", "ja_JP.UTF-8"}},
         "",
         english_at_home},
        {"LC_MESSAGES before LANG",
         {},
         {{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}},
         "",
         english_at_home},
        {"LC_ALL=C names none, LANGUAGE with it, and no home",
         {},
         {{"LC_ALL", "C"}, {"LANGUAGE", "en"}, {"LANG", "en_US.UTF-8"}},
         "",
         japanese_english_line},
        {"QLPRINT_LANGUAGE over the locale",
         {},
         {{"QLPRINT_LANGUAGE", "ja"}, {"LANG", "en_GB.UTF-8"}},
         "",
         japanese},
        {"--language over QLPRINT_LANGUAGE",
         {"--language", "en"},
         {{"QLPRINT_LANGUAGE", "ja"}},
         "",
         english},
        {"the configuration file over the locale",
         {},
         {{"LANG", "ja_JP.UTF-8"}},
         "language = en\n",
         english_at_home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        if (!c.config.empty()) {
            ASSERT_EQ(mkdir(dir.file(".config").c_str(), 0700), 0);
            ASSERT_EQ(mkdir(dir.file(".config/qlprint").c_str(), 0700), 0);
            write_file(dir.file(".config/qlprint/qlprint.conf"), c.config);
        }
        const RunResult run = print_export(dir, "nextcloud-40.vcf", c.options, c.env);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(pdf_page_lines(dir.file("labels.pdf")),
                  (Pages{c.first, {"Claire Dubois", "8 rue de la Paix", "75002 Paris", "France"}}));
    }
}

TEST(QlprintVcardMerge, ExportShapesReadBack) {
    const struct {
        const char* what;
        const char* file;
        std::vector<std::string> options;
        Pages pages;
    } cases[] = {
        {"a company's card once, the home country in another case",
         "apple-contacts-company.vcf",
         {"--home-country", "österreich"},
         {{"Acme Widgets", "1 Infinite Loop", "Cupertino, CA 95014", "UNITED STATES"},
          {"Apple Inc.", "One Apple Park Way", "Cupertino, CA 95014", "UNITED STATES"},
          {"Jörg Bäcker", "Bäckerei Jörg", "Lindenstraße 3", "1010 Wien"}}},
        {"a text-mode copy, an address of both types found as home",
         "iphone-text-mode-copy.vcf",
         {"--merge-type", "home", "--home-country", "japan"},
         {{"Keiko Yamamoto", "Sakura Travel", "2-1-1 Nishi-Shinjuku",
           "Shinjuku-ku, TOKYO 163-0001"},
          {"Chidi Okafor", "12 Awolowo Road", "Lagos 101233", "NIGERIA"}}},
        {"ADR;HOME;WORK found as work",
         "android-21.vcf",
         {"--merge-type", "work"},
         {{"Małgorzata Łuczak", "ul. Marszałkowska 10", "m. 4", "00-590 Warszawa", "POLAND"},
          {"Petr Novak", "Vodičkova 1, 2. patro", "110 00 Praha", "CZECHIA"}}},
        {"a LABEL without an ADR",
         "outlook-30-label.vcf",
         {},
         {{"Lena Berg", "Berg Design AB", "Storgatan 5", "SE-111 22 Stockholm", "Sweden"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const RunResult run = print_export(dir, c.file, c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(pdf_page_lines(dir.file("labels.pdf")), c.pages);
    }
}

TEST(QlprintVcardMerge, ErrorsNameTheirPlace) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {"a CHARSET not known",
         "BEGIN:VCARD\nVERSION:2.1\nN:A\nFN;CHARSET=KLINGON:B\nEND:VCARD\n",
         {},
         "c.vcf line 4: FN's CHARSET=KLINGON is not an encoding this system converts (iconv -l "
         "lists them)"},
        {"a byte not of its CHARSET",
         "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=ASCII:Jos\xe9\nEND:VCARD\n",
         {},
         "c.vcf line 3: FN holds the byte 0xE9, not of its CHARSET=ASCII"},
        {"a language that is none",
         "BEGIN:VCARD\nFN:A\nEND:VCARD\n",
         {"--language", "english!"},
         "--language: \"english!\" is not a language (a tag as en, de-AT or ja, or a list of "
         "them between colons)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write_file(dir.file("c.vcf"), c.bytes);
        std::vector<std::string> args{"--merge", "c.vcf"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = run_qlprint_binary(args, dir.path, "", without_languages({}));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "qlprint: " + c.err + "\n");
        EXPECT_FALSE(file_exists(dir.file("labels.pdf")));
    }
    ScratchDir dir;
    write_file(dir.file("c.vcf"), "BEGIN:VCARD\nFN:A\nEND:VCARD\n");
    EXPECT_EQ(run_qlprint_binary({"--merge", "c.vcf"}, dir.path, "",
                                 without_languages({{"QLPRINT_LANGUAGE", "1"}}))
                  .err,
              "qlprint: QLPRINT_LANGUAGE: \"1\" is not a language (a tag as en, de-AT or ja, or "
              "a list of them between colons)\n");
}

} // namespace
