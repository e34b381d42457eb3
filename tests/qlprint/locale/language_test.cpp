// Language tags as users and address books write them: the locale's as
// gettext finds them, --language's lists, and which alternative matches.
#include <gtest/gtest.h>

#include "qlprint/locale/language.h"

namespace {

TEST(QlprintLanguage, TheLocaleAsGettextReadsIt) {
    const struct {
        const char* what;
        LocaleEnvironment environment;
        std::string languages;
    } cases[] = {
        {"nothing set", {}, ""},
        {"LANG alone", {nullptr, nullptr, nullptr, "de_AT.UTF-8"}, "de_AT.UTF-8"},
        {"LC_MESSAGES before LANG", {nullptr, nullptr, "fr_FR", "de_DE"}, "fr_FR"},
        {"LC_ALL before both", {nullptr, "ja_JP.UTF-8", "fr_FR", "de_DE"}, "ja_JP.UTF-8"},
        {"empty ones are unset", {"", "", "", "sv_SE"}, "sv_SE"},
        {"LANGUAGE's list first", {"pt_BR:pt:en", nullptr, nullptr, "de_DE"}, "pt_BR:pt:en"},
        {"LANGUAGE without a locale", {"nl", nullptr, nullptr, nullptr}, "nl"},
        {"a C locale names none, LANGUAGE with it", {"nl", "C", nullptr, "de_DE"}, ""},
        {"POSIX likewise", {nullptr, nullptr, nullptr, "POSIX"}, ""},
        {"C.UTF-8 likewise", {nullptr, nullptr, nullptr, "C.UTF-8"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(locale_languages(c.environment), c.languages);
    }
}

TEST(QlprintLanguage, TheLocalesTerritory) {
    const struct {
        LocaleEnvironment environment;
        const char* territory;
    } cases[] = {
        {{}, ""},
        {{nullptr, nullptr, nullptr, "de_DE.UTF-8"}, "DE"},
        {{nullptr, nullptr, nullptr, "sr_RS@latin"}, "RS"},
        {{nullptr, nullptr, nullptr, "en_gb"}, "GB"},
        // LC_ALL over LC_ADDRESS over LANG; LANGUAGE and LC_MESSAGES are no territory.
        {{"fr_FR", nullptr, "ja_JP", "de_DE", "it_CH.UTF-8"}, "CH"},
        {{nullptr, "pt_BR.UTF-8", nullptr, "de_DE", "it_CH"}, "BR"},
        {{nullptr, "C", nullptr, "de_DE", nullptr}, ""},
        {{nullptr, nullptr, nullptr, "C.UTF-8"}, ""},
        {{nullptr, nullptr, nullptr, "POSIX"}, ""},
        {{nullptr, nullptr, nullptr, "de"}, ""},
        {{nullptr, nullptr, nullptr, "es_419.UTF-8"}, ""},
        {{nullptr, nullptr, nullptr, "", ""}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(locale_territory(c.environment), c.territory)
            << (c.environment.lang ? c.environment.lang : "(no LANG)");
}

TEST(QlprintLanguage, TagsOfAListAndTheirMatch) {
    EXPECT_EQ(language_tags("de_AT.UTF-8@euro:EN:C::ja"),
              (std::vector<std::string>{"de-at", "en", "ja"}));
    for (const char* good : {"en", "de-AT", "zh-Hant-TW", "ja:en", "en_GB.UTF-8", "gsw"})
        EXPECT_TRUE(is_language_list(good)) << good;
    for (const char* bad : {"", "C", "e", "english!", "1en", "en--gb", "en-", "toolonglanguage"})
        EXPECT_FALSE(is_language_list(bad)) << bad;

    const std::vector<std::string> wanted = language_tags("en-GB:ja");
    const std::size_t none = std::string::npos;
    const struct {
        const char* tag;
        std::size_t rank;
    } ranks[] = {
        {"en-GB", 0}, {"EN_gb", 0}, {"en", 1},    {"en-US", 1},
        {"ja", 2},    {"ja-JP", 3}, {"de", none}, {"", none},
    };
    for (const auto& r : ranks)
        EXPECT_EQ(language_rank(wanted, r.tag), r.rank) << r.tag;
    EXPECT_EQ(language_rank({}, "en"), none);
}

} // namespace
