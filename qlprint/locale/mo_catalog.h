// A gettext catalogue (.mo) read whole into memory, for the translations
// of country names without going through the C library's gettext, which
// needs the language's locale installed. Either byte order is taken; every
// count and offset is checked against the file's size, so a short or
// damaged file reads as no catalogue rather than out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MoCatalog {
    std::string bytes; // the file
    // Where each message's original and translation lie in bytes, sorted by
    // original; the header (empty original) left out.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    struct Message {
        Span original;
        Span translation;
    };
    std::vector<Message> messages;
};

// The catalogue of a .mo file's bytes, or none when they are not one: too
// short, a magic number of neither order, a revision other than 0 or 1, a
// table or string past the end.
std::optional<MoCatalog> parse_mo_catalog(std::string bytes);

// The catalogue in the file at path, or none (no such file, unreadable,
// larger than any catalogue, or not one).
std::optional<MoCatalog> read_mo_catalog(const std::string& path);

// The translation of msgid, or "" where the catalogue has none. A plural
// message is found by its singular and gives its first form; a message of
// a context is found as gettext's "context\4msgid".
std::string_view translation(const MoCatalog& catalogue, std::string_view msgid);

// How many messages the catalogue has and the original and translation of
// one (index below the count), in the order of their originals.
struct MoMessage {
    std::string_view original;
    std::string_view translation;
};
std::size_t message_count(const MoCatalog& catalogue);
MoMessage message_at(const MoCatalog& catalogue, std::size_t index);
