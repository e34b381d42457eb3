#include "qlprint/locale/mo_catalog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

constexpr std::uint32_t mo_magic = 0x950412de;
// Far more than any catalogue of names: a larger file is not read at all.
constexpr std::uintmax_t largest_catalogue = 64u << 20;

struct Reader {
    const std::string& bytes;
    bool swapped = false;

    // The 32-bit word at offset, in the file's order; the caller has
    // checked that it lies inside the file.
    std::uint32_t word(std::size_t offset) const {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i]));
        };
        const std::uint32_t little = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        const std::uint32_t big = byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
        return swapped ? big : little;
    }
};

std::string_view text_of(const MoCatalog& catalogue, MoCatalog::Span span) {
    return std::string_view(catalogue.bytes).substr(span.offset, span.size);
}

// A message's original up to its first NUL: a plural message's singular.
std::string_view key_of(const MoCatalog& catalogue, const MoCatalog::Message& message) {
    const std::string_view original = text_of(catalogue, message.original);
    return original.substr(0, original.find('\0'));
}

// The string table at offset: count descriptors of length and offset, each
// checked to lie within the file. False when any does not.
bool read_spans(const Reader& reader, std::uint64_t table, std::uint64_t count,
                std::vector<MoCatalog::Span>& spans) {
    const std::uint64_t size = reader.bytes.size();
    if (table > size || count > (size - table) / 8) return false;
    spans.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(table + i * 8);
        const std::uint32_t length = reader.word(at);
        const std::uint32_t offset = reader.word(at + 4);
        if (offset > size || length > size - offset) return false;
        spans.push_back({offset, length});
    }
    return true;
}

} // namespace

std::optional<MoCatalog> parse_mo_catalog(std::string bytes) {
    if (bytes.size() < 28) return std::nullopt;
    Reader reader{bytes};
    if (reader.word(0) != mo_magic) {
        reader.swapped = true;
        if (reader.word(0) != mo_magic) return std::nullopt;
    }
    const std::uint32_t major_revision = reader.word(4) >> 16;
    if (major_revision > 1) return std::nullopt;
    const std::uint32_t count = reader.word(8);
    std::vector<MoCatalog::Span> originals, translations;
    if (!read_spans(reader, reader.word(12), count, originals) ||
        !read_spans(reader, reader.word(16), count, translations))
        return std::nullopt;

    MoCatalog catalogue;
    catalogue.bytes = std::move(bytes);
    catalogue.messages.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        if (originals[i].size > 0) catalogue.messages.push_back({originals[i], translations[i]});
    // Sorted here rather than trusted to be: lookups search by halves.
    std::stable_sort(catalogue.messages.begin(), catalogue.messages.end(),
                     [&](const MoCatalog::Message& a, const MoCatalog::Message& b) {
                         return key_of(catalogue, a) < key_of(catalogue, b);
                     });
    return catalogue;
}

std::optional<MoCatalog> read_mo_catalog(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > largest_catalogue) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), size)) return std::nullopt;
    return parse_mo_catalog(std::move(bytes));
}

std::string_view translation(const MoCatalog& catalogue, std::string_view msgid) {
    if (msgid.empty()) return {};
    const auto found = std::lower_bound(catalogue.messages.begin(), catalogue.messages.end(), msgid,
                                        [&](const MoCatalog::Message& m, std::string_view id) {
                                            return key_of(catalogue, m) < id;
                                        });
    if (found == catalogue.messages.end() || key_of(catalogue, *found) != msgid) return {};
    const std::string_view text = text_of(catalogue, found->translation);
    return text.substr(0, text.find('\0'));
}

std::size_t message_count(const MoCatalog& catalogue) {
    return catalogue.messages.size();
}

MoMessage message_at(const MoCatalog& catalogue, std::size_t index) {
    const MoCatalog::Message& message = catalogue.messages[index];
    const std::string_view text = text_of(catalogue, message.translation);
    return {key_of(catalogue, message), text.substr(0, text.find('\0'))};
}
