// gettext catalogues read from their bytes: either byte order, plural and
// context messages, and files that are short, damaged or made to mislead
// (read as no catalogue, never past their end).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "qlprint/locale/mo_catalog.h"

namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

void put_word(std::string& out, std::size_t at, std::uint32_t word, bool big_endian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = big_endian ? 24 - 8 * i : 8 * i;
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((word >> shift) & 0xff);
    }
}

// The bytes of a .mo file of messages, in the given order (msgfmt sorts
// them; a reader must not rely on it), without a hash table.
std::string mo_bytes(const Messages& messages, bool big_endian = false) {
    const std::size_t count = messages.size();
    const std::size_t originals = 28, translations = originals + 8 * count;
    std::string out(translations + 8 * count, '\0');
    put_word(out, 0, 0x950412de, big_endian);
    put_word(out, 8, static_cast<std::uint32_t>(count), big_endian);
    put_word(out, 12, static_cast<std::uint32_t>(originals), big_endian);
    put_word(out, 16, static_cast<std::uint32_t>(translations), big_endian);
    auto add = [&](std::size_t table, std::size_t i, const std::string& text) {
        put_word(out, table + 8 * i, static_cast<std::uint32_t>(text.size()), big_endian);
        put_word(out, table + 8 * i + 4, static_cast<std::uint32_t>(out.size()), big_endian);
        out += text;
        out += '\0';
    };
    for (std::size_t i = 0; i < count; ++i) {
        add(originals, i, messages[i].first);
        add(translations, i, messages[i].second);
    }
    return out;
}

const Messages sample = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Germany", "Allemagne"},
    {"Austria", "Autriche"},
    {std::string("label\0labels", 12), std::string("étiquette\0étiquettes", 22)},
    {"menu\4Open", "Ouvrir"},
    {"Untranslated", ""},
};

TEST(MoCatalog, TranslatesInEitherByteOrder) {
    for (const bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
        const std::optional<MoCatalog> catalogue = parse_mo_catalog(mo_bytes(sample, big_endian));
        ASSERT_TRUE(catalogue);
        const struct {
            const char* msgid;
            const char* translated;
        } cases[] = {
            {"Germany", "Allemagne"},
            {"Austria", "Autriche"},
            {"label", "étiquette"},
            {"menu\4Open", "Ouvrir"},
            {"Open", ""},
            {"Untranslated", ""},
            {"German", ""},
            {"Germany ", ""},
            {"", ""},
        };
        for (const auto& c : cases)
            EXPECT_EQ(translation(*catalogue, c.msgid), c.translated) << c.msgid;
        // The header is no message; the rest in the order of their originals.
        ASSERT_EQ(message_count(*catalogue), 5u);
        EXPECT_EQ(message_at(*catalogue, 0).original, "Austria");
        EXPECT_EQ(message_at(*catalogue, 1).original, "Germany");
        EXPECT_EQ(message_at(*catalogue, 1).translation, "Allemagne");
        EXPECT_EQ(message_at(*catalogue, 2).original, "Untranslated");
    }
}

TEST(MoCatalog, CopiedCatalogueStillTranslates) {
    // Messages are kept as offsets, so a copy does not point into the
    // bytes of the one it was copied from.
    std::optional<MoCatalog> first = parse_mo_catalog(mo_bytes(sample));
    ASSERT_TRUE(first);
    const MoCatalog copy = *first;
    first.reset();
    EXPECT_EQ(translation(copy, "Austria"), "Autriche");
}

TEST(MoCatalog, DamagedOrHostileFilesAreNoCatalogue) {
    const std::string good = mo_bytes(sample);
    ASSERT_TRUE(parse_mo_catalog(good));
    auto with_word = [&](std::size_t at, std::uint32_t word) {
        std::string bytes = good;
        put_word(bytes, at, word, false);
        return bytes;
    };
    const std::size_t last_translation = 28 + 8 * sample.size() + 8 * (sample.size() - 1);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"shorter than its header", good.substr(0, 27)},
        {"cut inside the tables", good.substr(0, 40)},
        {"cut inside the last string", good.substr(0, good.size() - 4)},
        {"no magic number", with_word(0, 0x12345678)},
        {"a revision it does not know", with_word(4, 0x00020000)},
        {"a count larger than the file", with_word(8, 0xffffffff)},
        {"a count just past the tables", with_word(8, static_cast<std::uint32_t>(good.size() / 8))},
        {"a table past the end", with_word(12, 0xfffffff0)},
        {"a translations table past the end",
         with_word(16, static_cast<std::uint32_t>(good.size()))},
        {"a string's offset past the end", with_word(last_translation + 4, 0xfffffff0)},
        {"a length that wraps past 2^32", with_word(last_translation, 0xffffffff)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(parse_mo_catalog(c.bytes)) << c.what;
    // Every cut of a good file either reads whole or not at all.
    for (std::size_t size = 0; size < good.size(); ++size)
        if (const auto cut = parse_mo_catalog(good.substr(0, size))) {
            EXPECT_EQ(translation(*cut, "Germany"), "Allemagne") << size;
        }
}

TEST(MoCatalog, ReadsFilesAndNotMissingOnes) {
    char name[] = "/tmp/qlprint-mo-XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    const std::filesystem::path dir = name;
    std::ofstream(dir / "fr.mo", std::ios::binary) << mo_bytes(sample);
    std::ofstream(dir / "junk.mo", std::ios::binary) << "not a catalogue at all, just text";
    const std::optional<MoCatalog> read = read_mo_catalog(dir / "fr.mo");
    ASSERT_TRUE(read);
    EXPECT_EQ(translation(*read, "Germany"), "Allemagne");
    EXPECT_FALSE(read_mo_catalog(dir / "junk.mo"));
    EXPECT_FALSE(read_mo_catalog(dir / "missing.mo"));
    EXPECT_FALSE(read_mo_catalog(dir)); // a folder
    std::filesystem::remove_all(dir);
}

TEST(MoCatalog, ReadsTheInstalledCatalogues) {
    const std::string french = "/usr/share/locale/fr/LC_MESSAGES/iso_3166-1.mo";
    if (!std::filesystem::exists(french)) GTEST_SKIP() << "iso-codes' French not installed";
    const std::optional<MoCatalog> catalogue = read_mo_catalog(french);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(translation(*catalogue, "Germany"), "Allemagne");
    EXPECT_GT(message_count(*catalogue), 249u);
}

} // namespace
