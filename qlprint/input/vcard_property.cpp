#include "qlprint/input/vcard_property.h"

#include <cstdio>
#include <strings.h>

#include "qlprint/diagnostics.h"
#include "qlprint/input/text_encoding.h"
#include "qlprint/text.h"

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string quoted_printable(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
            hex_digit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    // Line breaks in a value are CR LF in the encoded form.
    std::string value;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            value += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            value += bytes[i];
        }
    }
    return value;
}

// A parameter's value: its line breaks written "\n" (as address books do)
// or "^n", and "^'" a double quote, "^^" a caret.
std::string parameter_text(std::string_view text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '^' && (next == 'n' || next == '\'' || next == '^')) {
            value += next == 'n' ? '\n' : next == '\'' ? '"' : '^';
            ++i;
        } else {
            value += text[i];
        }
    }
    return unescaped(value);
}

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

bool same_word(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::vector<std::string> split(std::string_view text, char separator, bool quotes) {
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && !quotes && i + 1 < text.size()) {
            parts.back() += c;
            parts.back() += text[++i];
        } else if (c == '"' && quotes) {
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
        if (text[i] != '\\' || i + 1 == text.size()) {
            value += text[i];
            continue;
        }
        const char next = text[++i];
        value += next == 'n' || next == 'N' ? '\n' : next;
    }
    return value;
}

std::vector<VcardLine> vcard_lines(std::string_view text) {
    struct Physical {
        std::string_view text;
        int number;
    };
    std::vector<Physical> lines;
    int number = 0;
    while (!text.empty()) {
        std::size_t end = text.find_first_of("\r\n");
        lines.push_back({text.substr(0, end), ++number});
        if (end == std::string_view::npos) break;
        const std::string_view rest = text.substr(end);
        end += rest.starts_with("\r\r\n") ? 3 : rest.starts_with("\r\n") ? 2 : 1;
        text.remove_prefix(end);
    }

    std::vector<VcardLine> logical;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (blank(lines[i].text)) continue;
        VcardLine line{std::string(lines[i].text), lines[i].number};
        const std::string head = lower(line.text.substr(0, line.text.find(':')));
        const bool qp = head.find("quoted-printable") != std::string::npos;
        while (i + 1 < lines.size()) {
            if (qp && !line.text.empty() && line.text.back() == '=') {
                line.text.pop_back();
                line.text += lines[++i].text;
                continue;
            }
            // The next line that is not blank, folded on if it starts
            // with a blank.
            std::size_t next = i + 1;
            while (next < lines.size() && blank(lines[next].text))
                ++next;
            if (next == lines.size()) break;
            const std::string_view more = lines[next].text;
            if (more[0] != ' ' && more[0] != '\t') break;
            line.text += more.substr(1);
            i = next;
        }
        logical.push_back(std::move(line));
    }
    return logical;
}

VcardProperty parse_property(std::string_view line, int number, const std::string& name) {
    VcardProperty property;
    property.line = number;
    std::size_t colon = std::string_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size() && colon == std::string_view::npos; ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) colon = i;
    }
    if (colon == std::string_view::npos)
        fail(name + " line " + std::to_string(number) + ": \"" +
             escaped(std::string(line.substr(0, 40))) + "\" is not \"NAME:value\"");
    std::vector<std::string> head = split(line.substr(0, colon), ';', true);
    std::string& key = head[0];
    if (const std::size_t dot = key.rfind('.'); dot != std::string::npos) {
        property.group = lower(key.substr(0, dot));
        key.erase(0, dot + 1);
    }
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    property.name = key;
    for (std::size_t k = 1; k < head.size(); ++k) {
        const std::string& parameter = head[k];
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
            for (const std::string& type : split(pvalue, ',', true))
                property.types.push_back(lower(type));
        } else if (pname == "encoding") {
            property.quoted_printable = same_word(pvalue, "quoted-printable");
        } else if (pname == "charset") {
            property.charset = pvalue;
        } else if (pname == "altid") {
            property.altid = pvalue;
        } else if (pname == "language") {
            property.language = pvalue;
        } else if (pname == "label") {
            property.label = parameter_text(pvalue);
        }
    }
    property.value = line.substr(colon + 1);
    return property;
}

std::string decoded(const VcardProperty& property, std::string_view raw, const std::string& name) {
    std::string value = property.quoted_printable ? quoted_printable(raw) : std::string(raw);
    const std::string where = name + " line " + std::to_string(property.line);
    if (!property.charset.empty() && !same_word(property.charset, "utf-8") &&
        !same_word(property.charset, "utf8")) {
        // The CHARSET is the card's own word, not --encoding's.
        Conversion conversion = converted_to_utf8(value, property.charset);
        const std::string charset = "CHARSET=" + property.charset;
        char hex[8];
        if (conversion.fault == ConversionFault::bad_byte)
            std::snprintf(hex, sizeof hex, "0x%02X",
                          static_cast<unsigned char>(value[conversion.offset]));
        switch (conversion.fault) {
        case ConversionFault::none: value = std::move(conversion.text); break;
        case ConversionFault::unknown_encoding:
            fail(where + ": " + property.name + "'s " + escaped(charset) +
                 " is not an encoding this system converts (iconv -l lists them)");
        case ConversionFault::bad_byte:
            fail(where + ": " + property.name + " holds the byte " + hex + ", not of its " +
                 escaped(charset));
        case ConversionFault::cut_short:
            fail(where + ": " + property.name + " ends inside a character of its " +
                 escaped(charset));
        }
    }
    const std::size_t bad = first_invalid_utf8(value);
    if (bad != std::string::npos) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(value[bad]));
        fail(where + ": " + property.name + " holds the byte " + hex +
             ", not UTF-8; say its CHARSET, or the file's encoding with --encoding");
    }
    return value;
}
