// Text taken apart the one way every stage shares: blanks trimmed by each
// caller's set, UTF-8 checked and walked by glib's rules, and a message's
// quote of what the user gave shown with what does not print escaped.
#include <gtest/gtest.h>

#include <string>

#include "qlprint/diagnostics.h"
#include "qlprint/text.h"

namespace {

TEST(QlprintText, TrimmedTakesTheBlanksItIsGiven) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view text, blanks, both, end;
    } cases[] = {
        {"", " ", "", ""},
        {"   ", " ", "", ""},
        {"  a b  ", " ", "a b", "  a b"},
        {"\ta\t", " ", "\ta\t", "\ta\t"},
        {" \t a\r", " \t\r", "a", " \t a"},
        {". U.S.A. ", " \t.", "U.S.A", ". U.S.A"},
        // The job file's: NUL and 0xFF show as blanks too.
        {" x \0\xff"sv, " \0\xff"sv, "x", " x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(trimmed(c.text, c.blanks), c.both);
        EXPECT_EQ(trimmed_end(c.text, c.blanks), c.end);
    }
    EXPECT_EQ(trimmed("  a  "), "a");
}

TEST(QlprintText, TheFirstByteThatIsNotUtf8) {
    using namespace std::string_view_literals;
    constexpr std::size_t none = std::string_view::npos;
    const struct {
        const char* what;
        std::string_view text;
        std::size_t bad;
    } cases[] = {
        {"empty", "", none},
        {"ASCII", "abc", none},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", none},
        {"a NUL is a character", "a\0b"sv, none},
        {"the last code point", "\xF4\x8F\xBF\xBF", none},
        {"a noncharacter", "\xEF\xBF\xBE", none},
        {"a lone continuation byte", "ab\x80", 2},
        {"a Latin-1 byte", "Z\xFCrich", 1},
        {"an overlong NUL", "\xC0\x80", 0},
        {"an overlong three bytes", "a\xE0\x80\x80", 1},
        {"a surrogate", "\xED\xA0\x80", 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"no lead byte above F4", "\xF5\x80\x80\x80", 0},
        {"cut short", "ab\xE2\x82", 2},
        {"after a NUL", "a\0\xFF"sv, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(first_invalid_utf8(c.text), c.bad);
    }
}

TEST(QlprintText, ACharacterAtAnOffset) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view text;
        std::size_t offset;
        char32_t code;
        std::size_t size;
    } cases[] = {
        {"a\xC3\xA9", 0, U'a', 1},
        {"a\xC3\xA9", 1, U'\u00E9', 2},
        {"\xF0\x9F\x98\x80", 0, U'\U0001F600', 4},
        {"\0"sv, 0, 0, 1},
        {"\xC3", 0, 0, 0},
        {"\xC3\xA9", 1, 0, 0},
        {"\xED\xA0\x80", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.offset));
        const Utf8Char character = utf8_char_at(c.text, c.offset);
        EXPECT_EQ(character.code, c.code);
        EXPECT_EQ(character.size, c.size);
    }
}

// A message quotes what the user gave with every byte that does not print
// escaped: whole characters that print stay as they are.
TEST(QlprintText, EscapedShowsWhatDoesNotPrint) {
    const struct {
        const char* what;
        std::string text, shown;
    } cases[] = {
        {"ASCII", "stock 5160", "stock 5160"},
        {"a backslash", "a\\b", "a\\\\b"},
        {"tab and CR", "a\tb\r", "a\\tb\\r"},
        {"an escape", "\x1b[2J", "\\x1b[2J"},
        {"accented letters", "Z\xC3\xBCrich", "Z\xC3\xBCrich"},
        {"a no-break space", "a\xC2\xA0z", "a\xC2\xA0z"},
        {"an emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a C1 control", "\xC2\x85", "\\xc2\\x85"},
        {"a Latin-1 byte", "Z\xFCrich", "Z\\xfcrich"},
        {"cut short", "a\xC3", "a\\xc3"},
        // Taken whole before glib's rules: sequences not well formed.
        {"an overlong form", "\xE0\x80\xAF", "\\xe0\\x80\\xaf"},
        {"a surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        // Kept whole before glib's rules, though they show nothing: format
        // characters, noncharacters and code points not assigned.
        {"a zero-width space", "5160\xE2\x80\x8B", "5160\\xe2\\x80\\x8b"},
        {"a right-to-left override",
         "\xE2\x80\xAE"
         "abc",
         "\\xe2\\x80\\xae"
         "abc"},
        {"a noncharacter", "\xEF\xBF\xBE", "\\xef\\xbf\\xbe"},
        {"a code point not assigned", "\xF1\x80\x80\x80", "\\xf1\\x80\\x80\\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(escaped(c.text), c.shown);
    }
}

} // namespace

// Names compare by Unicode's case folding, and a table's columns count
// characters, not bytes.
TEST(QlprintText, FoldingAndCountingGoByCharacters) {
    EXPECT_EQ(folded("Étiquette ÄRZTE"), folded("étiquette ärzte"));
    EXPECT_EQ(folded("STRASSE"), "strasse");
    EXPECT_EQ(folded("Straße"), "strasse"); // ß folds to ss
    EXPECT_EQ(folded("A\xff"), "a\xff");    // not UTF-8: ASCII folded only
    EXPECT_EQ(character_count(""), 0u);
    EXPECT_EQ(character_count("5160"), 4u);
    EXPECT_EQ(character_count("Étiquette"), 9u);
    EXPECT_EQ(character_count("a\xff"
                              "b"),
              3u);
}

namespace {

// Accents go from Latin, Greek and Cyrillic letters; the vowel signs of
// other scripts are part of their words, so two names stay two.
TEST(QlprintText, WithoutAccentsOnlyWhereTheyAreAccents) {
    EXPECT_EQ(without_accents("Zürich Ελλάδα Йошкар-Ола ﬁ"), "Zurich Ελλαδα Иошкар-Ола fi");
    EXPECT_EQ(without_accents("दिल्ली"), "दिल्ली");
    EXPECT_NE(without_accents("जर्मनी"), without_accents("जरमन"));
}

TEST(QlprintText, CapitalsAsAPostWritesThem) {
    const struct {
        const char* text;
        const char* capitals;
    } cases[] = {
        {"Malmö", "MALMÖ"},
        {"straße", "STRASSE"},
        {"Αθήνα", "ΑΘΗΝΑ"}, // Greek capitals without the tonos
        {"Ελλάδα", "ΕΛΛΑΔΑ"},
        {"Καϊμάκι", "ΚΑΪΜΑΚΙ"}, // the diaeresis kept
        {"Россия", "РОССИЯ"},
        {"東京都", "東京都"},
        {"São Paulo", "SÃO PAULO"}, // Latin accents kept
        {"\xff"
         "abc",
         "\xff"
         "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capitals(c.text), c.capitals) << c.text;
}

} // namespace
