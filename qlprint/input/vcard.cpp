/*
 * Reads vCard text in one pass: it is cut into numbered physical lines, continued ones are joined
 * into a logical line, and that line becomes a Property whose name decides which field of the
 * current contact it fills. Structured values are split while still raw, and only the pieces are
 * unescaped, quoted-printable decoded and converted to UTF-8; decoded earlier, a comma of the text
 * could not be told from a separator. BEGIN starts a fresh contact and END hands it over, so the
 * order of lines matters. Errors go through fail with the number of the line where the property
 * starts.
 */
#include "qlprint/input/vcard.h"

#include <cstring>
#include <strings.h>

#include "qlprint/diagnostics.h"
#include "qlprint/input/text_encoding.h"
#include "qlprint/text.h"

namespace {

// value stays raw here; unescaped and decoded work on it later, piece by piece.
struct Property {
    std::string name;               // upper case, without its group
    std::vector<std::string> types; // lower case: "home", "work", "pref" ...
    bool quoted_printable = false;
    // As written in the file, since it is handed to convert_to_utf8 as the encoding's name; empty
    // means UTF-8 is expected.
    std::string charset;
    std::string value;
    int line = 0;
};

bool equals(std::string_view a, const char* b) {
    // The sizes are compared first, so strncasecmp never reads past the end of a view, which need
    // not end in a NUL.
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The parts of text between the separator, where a backslash escapes the
// next character and (with quotes) double quotes enclose; kept raw.
std::vector<std::string> split(std::string_view text, char separator, bool quotes = false) {
    // One part from the start: empty text gives one empty part, and "a;;b" gives three.
    // parse_property relies on it when it takes head[0].
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The backslash is kept with its character for unescaped to resolve: "a\;b;c" gives "a\;b"
        // and "c".
        if (c == '\\' && !quotes && i + 1 < text.size()) {
            parts.back() += c;
            parts.back() += text[++i];
        } else if (c == '"' && quotes) {
            // The quote mark itself is dropped; until the next one separators count as text.
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

std::string unescaped(std::string_view text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as text.
        if (text[i] != '\\' || i + 1 == text.size()) {
            value += text[i];
            continue;
        }
        const char next = text[++i];
        // Besides \n and \N, an escaped character stands for itself: "a\,b" becomes "a,b".
        value += next == 'n' || next == 'N' ? '\n' : next;
    }
    return value;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Not a hex digit; quoted_printable tests for this before it does any arithmetic.
    return -1;
}

std::string quoted_printable(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An '=' without two hex digits after it is kept as text, so "=4" at the end comes through
        // unchanged.
        if (text[i] == '=' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
            hex_digit(text[i + 2]) >= 0) {
            // For "=C3" this is 12 * 16 + 3 = 195, the byte 0xC3; i then skips both digits.
            bytes += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    // Line breaks in a value are CR LF in the encoded form.
    std::string value;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Done after decoding, because the breaks arrive as =0D=0A. CR LF and a lone CR both
        // become one '\n'; a lone LF passes through below.
        if (bytes[i] == '\r') {
            value += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            value += bytes[i];
        }
    }
    return value;
}

// One content line "[group.]NAME;PARAM...:value".
Property parse_property(std::string_view line, int number, const std::string& name) {
    Property property;
    property.line = number;
    std::size_t colon = std::string_view::npos;
    bool quoted = false;
    // The first colon outside double quotes ends the head. The search stops there, so colons and
    // quotes in the value play no part.
    for (std::size_t i = 0; i < line.size() && colon == std::string_view::npos; ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) colon = i;
    }
    if (colon == std::string_view::npos)
        fail(name + " line " + std::to_string(number) + ": \"" +
             escaped(std::string(line.substr(0, 40))) + "\" is not \"NAME:value\"");
    std::vector<std::string> head = split(line.substr(0, colon), ';', true);
    std::string& key = head[0];
    // Drops a group with its dot: "item1.ADR" becomes "ADR".
    if (const std::size_t dot = key.rfind('.'); dot != std::string::npos) key.erase(0, dot + 1);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    property.name = key;
    for (std::size_t k = 1; k < head.size(); ++k) {
        const std::string& parameter = head[k];
        // Only the first '=' divides name from value. Without one, substr takes the whole
        // parameter as the name.
        const std::size_t equals_sign = parameter.find('=');
        const std::string pname = lower(parameter.substr(0, equals_sign));
        const std::string pvalue =
            equals_sign == std::string::npos ? "" : parameter.substr(equals_sign + 1);
        if (equals_sign == std::string::npos) {
            // vCard 2.1's bare parameters: HOME, WORK, QUOTED-PRINTABLE.
            if (pname == "quoted-printable")
                property.quoted_printable = true;
            else
                property.types.push_back(pname);
        } else if (pname == "type") {
            // The split of the head has already removed the quotes, so TYPE="home,work" arrives as
            // home,work and gives both types.
            for (const std::string& type : split(pvalue, ',', true))
                property.types.push_back(lower(type));
        } else if (pname == "encoding") {
            // Another encoding leaves the flag off, and the last ENCODING given decides.
            property.quoted_printable = equals(pvalue, "quoted-printable");
        } else if (pname == "charset") {
            property.charset = pvalue;
        }
    }
    property.value = line.substr(colon + 1);
    return property;
}

// A value's text in UTF-8: quoted-printable decoded, converted from its
// CHARSET, and checked.
std::string decoded(const Property& property, std::string_view raw, const std::string& name) {
    // Decoding comes before conversion because the encoded bytes are in the CHARSET: with
    // ISO-8859-1, "=E9" is first the byte 0xE9 and then the two UTF-8 bytes C3 A9.
    std::string value = property.quoted_printable ? quoted_printable(raw) : std::string(raw);
    const std::string where = name + " line " + std::to_string(property.line);
    if (!property.charset.empty() && !equals(property.charset, "utf-8") &&
        !equals(property.charset, "utf8"))
        value = convert_to_utf8(value, property.charset, where);
    // Checked whether or not a conversion ran, so plain values are covered too.
    const std::size_t bad = first_invalid_utf8(value);
    if (bad != std::string::npos) {
        char hex[8];
        // Without the cast a byte above 0x7F would be negative where char is signed, and print as
        // 0xFFFFFFE9 instead of 0xE9.
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(value[bad]));
        fail(where + ": " + property.name + " holds the byte " + hex +
             ", not UTF-8; say its CHARSET, or the file's encoding with --encoding");
    }
    return value;
}

// The components of a structured value (N, ADR, ORG), each unescaped; in
// 3.0 and later a component's list values joined by between.
std::vector<std::string> components(const Property& property, bool lists, const char* between,
                                    const std::string& name) {
    std::vector<std::string> parts;
    for (const std::string& raw : split(property.value, ';')) {
        std::string part;
        // Without lists the component is a single item and its commas are plain text.
        for (const std::string& item : lists ? split(raw, ',') : std::vector<std::string>{raw}) {
            const std::string text = decoded(property, unescaped(item), name);
            // Empty items are left out, so "a,,b" gets one separator, not two.
            if (text.empty()) continue;
            if (!part.empty()) part += between;
            part += text;
        }
        // Added even when empty: callers find components by position.
        parts.push_back(part);
    }
    return parts;
}

std::string component(const std::vector<std::string>& parts, std::size_t k) {
    // A value may stop early: "Doe;Jane" has no part 2, which then reads as empty.
    return k < parts.size() ? parts[k] : "";
}

AddressType address_type(const Property& property) {
    // The first home or work decides, so "pref,work" gives work. The comparison is exact because
    // parse_property lowered the types.
    for (const std::string& type : property.types) {
        if (type == "home") return AddressType::home;
        if (type == "work") return AddressType::work;
    }
    return AddressType::any;
}

} // namespace

bool looks_like_vcard(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // 11 is the length of "BEGIN:VCARD"; shorter text is refused before substr takes that many.
    return first != std::string_view::npos && text.size() - first >= 11 &&
           equals(text.substr(first, 11), "BEGIN:VCARD");
}

std::vector<Contact> parse_vcards(std::string_view text, const std::string& name) {
    // The physical lines, each with its number.
    struct Line {
        std::string_view text;
        int number;
    };
    std::vector<Line> lines;
    int number = 0;
    while (!text.empty()) {
        std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        ++number;
        lines.push_back({line, number});
        if (end == std::string_view::npos) break;
        // CR LF counts as one line end, so the numbers match what an editor shows; a lone CR or LF
        // ends a line too.
        end += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
        text.remove_prefix(end);
    }

    std::vector<Contact> contacts;
    bool inside = false;
    bool lists = true; // 3.0 and 4.0 have list values; 2.1 has none
    int begun = 0;
    Contact contact;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text.find_first_not_of(" \t") == std::string_view::npos) continue;
        // The logical line: folded lines (starting with a blank) joined
        // on, and quoted-printable soft line breaks ('=' at the end).
        std::string logical(lines[i].text);
        // Taken before joining, so messages name the first of the physical lines.
        const int at = lines[i].number;
        const std::size_t colon = logical.find(':');
        const std::string head = lower(logical.substr(0, colon));
        // Looked for only before the colon. A base64 value may also end in '=', and must not
        // swallow the line after it.
        const bool qp = head.find("quoted-printable") != std::string::npos;
        while (i + 1 < lines.size()) {
            const std::string_view next = lines[i + 1].text;
            // Tested before folding: after a soft break the next line is added whole, and a blank
            // at its start belongs to the text.
            if (qp && !logical.empty() && logical.back() == '=') {
                logical.pop_back();
                logical += next;
            } else if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
                // Only one blank belongs to the fold: "Main" followed by "  St" gives "Main St".
                logical += next.substr(1);
            } else {
                break;
            }
            // The joined line is used up, so the outer loop does not read it again.
            ++i;
        }
        const std::string where = name + " line " + std::to_string(at);
        // Asked before parsing, so stray text is reported as outside a vCard and not as a
        // malformed property.
        if (!inside && !looks_like_vcard(logical))
            fail(where + ": outside any vCard (BEGIN:VCARD ... END:VCARD)");
        const Property property = parse_property(logical, at, name);
        if (property.name == "BEGIN" && equals(property.value, "VCARD")) {
            if (inside)
                fail(where + ": a vCard begins inside the one begun at line " +
                     std::to_string(begun) + ", which has no END:VCARD");
            inside = true;
            begun = at;
            // The contact before this one was moved away at its END, so its fields cannot be
            // relied on.
            contact = Contact{};
            contact.line = at;
            lists = true;
            continue;
        }
        if (property.name == "END") {
            contacts.push_back(std::move(contact));
            inside = false;
        } else if (property.name == "VERSION") {
            // Applies to the properties after it; BEGIN sets lists back to true for each vCard.
            lists = property.value.find("2.1") == std::string::npos;
        } else if (property.name == "FN") {
            // Not split: a bare semicolon or comma in FN is part of the name. A later FN replaces
            // an earlier one.
            contact.name = decoded(property, unescaped(property.value), name);
        } else if (property.name == "N") {
            const auto parts = components(property, lists, " ", name);
            contact.family = component(parts, 0);
            contact.given = component(parts, 1);
            contact.middle = component(parts, 2);
            contact.prefix = component(parts, 3);
            contact.suffix = component(parts, 4);
        } else if (property.name == "ORG") {
            // Only the first component is the company: "Example;Sales" gives "Example".
            contact.company = component(components(property, lists, ", ", name), 0);
        } else if (property.name == "ADR") {
            // PO box; extended address; street; locality; region; postal
            // code; country. Street list values are lines of their own.
            const auto parts = components(property, lists, "\n", name);
            PostalAddress address;
            address.type = address_type(property);
            address.line = at;
            // Street first, then extended address, then PO box, the reverse of their order in the
            // value; missing ones are empty strings.
            address.street = {component(parts, 2), component(parts, 1), component(parts, 0)};
            address.city = component(parts, 3);
            address.region = component(parts, 4);
            address.postal_code = component(parts, 5);
            address.country = component(parts, 6);
            contact.addresses.push_back(std::move(address));
        }
    }
    if (inside)
        fail(name + " line " + std::to_string(begun) + ": a vCard begun here has no END:VCARD");
    return contacts;
}
