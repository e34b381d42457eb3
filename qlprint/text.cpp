#include "qlprint/text.h"

#include <algorithm>
#include <glib.h>

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return trimmed_end(text.substr(first), blanks);
}

std::string_view trimmed_end(std::string_view text, std::string_view blanks) {
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::size_t first_invalid_utf8(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const gchar* end = nullptr;
        if (g_utf8_validate_len(text.data() + offset, text.size() - offset, &end))
            return std::string_view::npos;
        // glib stops at a bad byte or a NUL, and only the NUL is stepped over: for the bytes 61 00
        // FF it stops at 1, goes on from 2, and 2 is returned.
        offset = static_cast<std::size_t>(end - text.data());
        if (text[offset] != '\0') return offset;
        ++offset;
    }
    return std::string_view::npos;
}

Utf8Char utf8_char_at(std::string_view text, std::size_t offset) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    // ASCII, NUL with it: glib refuses a NUL where a length is given.
    if (lead < 0x80) return {lead, 1};
    const gunichar code =
        g_utf8_get_char_validated(text.data() + offset, static_cast<gssize>(text.size() - offset));
    // (gunichar)-1: not UTF-8; (gunichar)-2: cut short.
    if (code >= static_cast<gunichar>(-2)) return {};
    return {static_cast<char32_t>(code), static_cast<std::size_t>(g_utf8_skip[lead])};
}

bool is_printing(char32_t code) {
    return g_unichar_isprint(static_cast<gunichar>(code));
}

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    // A size of 0 still moves on one byte, or the loop would never end: C3 A9 FF counts as 2.
    for (std::size_t offset = 0; offset < text.size(); ++count)
        offset += std::max<std::size_t>(utf8_char_at(text, offset).size, 1);
    return count;
}

std::string folded(std::string_view text) {
    // A NUL takes the ASCII path too, since the copy of glib's C string would end at it.
    if (first_invalid_utf8(text) != std::string_view::npos || text.find('\0') != text.npos) {
        std::string ascii(text);
        for (char& c : ascii)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return ascii;
    }
    gchar* fold = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    std::string result = fold;
    g_free(fold);
    return result;
}

std::string without_accents(std::string_view text) {
    gchar* decomposed =
        g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_ALL);
    if (!decomposed) return std::string(text);
    std::string kept;
    bool accented = false; // the last letter takes accents (Latin, Greek, Cyrillic)
    for (const gchar* p = decomposed; *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_type(c) == G_UNICODE_NON_SPACING_MARK) {
            // Elsewhere a mark is a vowel sign, part of the word.
            if (accented) continue;
        } else {
            const GUnicodeScript script = g_unichar_get_script(c);
            accented = script == G_UNICODE_SCRIPT_LATIN || script == G_UNICODE_SCRIPT_GREEK ||
                       script == G_UNICODE_SCRIPT_CYRILLIC;
        }
        kept.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    g_free(decomposed);
    return kept;
}

std::string capitals(std::string_view text) {
    if (first_invalid_utf8(text) != std::string_view::npos) return std::string(text);
    gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
    gchar* decomposed = g_utf8_normalize(upper, -1, G_NORMALIZE_DEFAULT);
    g_free(upper);
    if (!decomposed) return std::string(text);
    std::string kept;
    bool greek = false; // the last letter was Greek
    for (const gchar* p = decomposed; *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_type(c) == G_UNICODE_NON_SPACING_MARK) {
            if (greek && c != 0x0308) continue; // tonos, breathings; not the diaeresis
        } else {
            greek = g_unichar_get_script(c) == G_UNICODE_SCRIPT_GREEK;
        }
        kept.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    g_free(decomposed);
    gchar* composed = g_utf8_normalize(kept.c_str(), -1, G_NORMALIZE_DEFAULT_COMPOSE);
    std::string result = composed ? composed : kept;
    g_free(composed);
    return result;
}

std::string name_spaced(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    text = trimmed(text, " \t\r\n.");
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (blanks.find(c) == std::string_view::npos)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

std::string folded_name(std::string_view text) {
    std::string name = name_spaced(text);
    if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; })) {
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return name;
    }
    return folded(without_accents(name));
}
