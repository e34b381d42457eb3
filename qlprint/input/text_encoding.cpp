#include "qlprint/input/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iconv.h>

#include "qlprint/diagnostics.h"
#include "qlprint/text.h"

namespace {

std::string hex_byte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// The 1-based line and byte within it of offset in text.
struct TextPosition {
    int line = 1;
    std::size_t byte = 1;
};

TextPosition position_of(std::string_view text, std::size_t offset) {
    TextPosition position;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && !text.substr(i + 1).starts_with("\n") &&
                                !text.substr(i + 1).starts_with("\r\n"))) {
            ++position.line;
            line_start = i + 1;
        }
    position.byte = offset - line_start + 1;
    return position;
}

std::string where(const std::string& name, const TextPosition& position) {
    return name + " line " + std::to_string(position.line) + ", byte " +
           std::to_string(position.byte);
}

} // namespace

Conversion converted_to_utf8(std::string_view text, const std::string& encoding) {
    Conversion conversion;
    iconv_t converter = iconv_open("UTF-8", encoding.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        conversion.fault = ConversionFault::unknown_encoding;
        return conversion;
    }
    std::string& out = conversion.text;
    out.resize(text.size() * 2 + 16);
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    std::size_t done = 0;
    for (;;) {
        char* to = out.data() + done;
        std::size_t out_left = out.size() - done;
        const std::size_t result =
            iconv(converter, in_left ? &in : nullptr, &in_left, &to, &out_left);
        done = static_cast<std::size_t>(to - out.data());
        if (result != static_cast<std::size_t>(-1)) {
            if (in_left == 0) break;
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        conversion.fault = errno == EILSEQ ? ConversionFault::bad_byte : ConversionFault::cut_short;
        conversion.offset = text.size() - in_left;
        break;
    }
    iconv_close(converter);
    out.resize(done);
    return conversion;
}

std::string convert_to_utf8(std::string_view text, const std::string& encoding,
                            const std::string& name) {
    Conversion conversion = converted_to_utf8(text, encoding);
    switch (conversion.fault) {
    case ConversionFault::none: return std::move(conversion.text);
    case ConversionFault::unknown_encoding:
        fail("--encoding: " + quoted(encoding) +
             " is not an encoding this system converts (iconv -l lists them)");
    case ConversionFault::bad_byte:
    case ConversionFault::cut_short: break;
    }
    // The line is counted in what was converted, the byte in the file.
    const std::size_t offset = conversion.offset;
    const int line = position_of(conversion.text, conversion.text.size()).line;
    const std::string what = conversion.fault == ConversionFault::bad_byte
                                 ? "the byte " +
                                       hex_byte(static_cast<unsigned char>(text[offset])) +
                                       " is not " + encoding
                                 : "the file ends inside a character of " + encoding;
    fail(name + " line " + std::to_string(line) + " (byte " + std::to_string(offset + 1) +
         " of the file): " + what);
}

// The names returned are also the ones decode_merge_text gives to iconv. The UTF-16 names state
// the byte order, so the mark itself can be cut off first.
std::string byte_order_mark(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return "UTF-8";
    if (bytes.starts_with("\xFF\xFE")) return "UTF-16LE";
    if (bytes.starts_with("\xFE\xFF")) return "UTF-16BE";
    return "";
}

std::string utf16_without_mark(std::string_view bytes) {
    // Of the first pairs of bytes, those with a NUL on either side; ASCII
    // in UTF-16 has its NUL on one side only.
    const std::size_t pairs = std::min<std::size_t>(bytes.size(), 1u << 16) / 2;
    std::size_t first = 0, second = 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        first += bytes[2 * k] == '\0';
        second += bytes[2 * k + 1] == '\0';
    }
    if (pairs < 2) return "";
    // A stray NUL or two in 8-bit text is no pattern.
    if (second >= 4 && second * 4 >= pairs && first * 8 <= second) return "UTF-16LE";
    if (first >= 4 && first * 4 >= pairs && second * 8 <= first) return "UTF-16BE";
    return "";
}

std::string detected_encoding(std::string_view bytes) {
    const std::string mark = byte_order_mark(bytes);
    return mark.empty() ? utf16_without_mark(bytes) : mark;
}

void check_text(std::string_view text, const std::string& name) {
    std::size_t line_start = 0;
    int line = 1;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size() || text[i] == '\n' || text[i] == '\r';
        if (i - line_start > max_source_line_bytes)
            fail(name + " line " + std::to_string(line) + ": longer than " +
                 std::to_string(max_source_line_bytes >> 10) + " KiB; not an address file");
        if (end) {
            // CR LF, and CR CR LF of a text-mode copy, end one line.
            if (text.substr(i).starts_with("\r\r\n"))
                i += 2;
            else if (text.substr(i).starts_with("\r\n"))
                ++i;
            ++line;
            line_start = i + 1;
        } else if (text[i] == '\0') {
            const std::string utf16 = utf16_without_mark(text);
            if (utf16.empty())
                fail(where(name, {line, i - line_start + 1}) +
                     ": a NUL character; not the text of an address file");
            // Lines as the user sees them, in the text the NULs are part of.
            const Conversion seen = converted_to_utf8(text.substr(0, i - i % 2), utf16);
            fail(name + " line " + std::to_string(position_of(seen.text, seen.text.size()).line) +
                 " (byte " + std::to_string(i + 1) +
                 " of the file): a NUL character; this looks "
                 "like " +
                 utf16 + " (--encoding " + utf16 + ")");
        }
    }
}

std::string decode_merge_text(std::string_view bytes, const std::string& encoding,
                              const std::string& name) {
    const std::string mark = byte_order_mark(bytes);
    std::string text;
    if (!encoding.empty()) {
        // A mark of the named encoding is no text of the file.
        text = convert_to_utf8(bytes, encoding, name);
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    } else if (mark == "UTF-8") {
        text = bytes.substr(3);
    } else if (!mark.empty()) {
        text = convert_to_utf8(bytes.substr(2), mark, name);
    } else if (const std::string utf16 = utf16_without_mark(bytes); !utf16.empty()) {
        // A spreadsheet's "Unicode text" saved without its mark.
        text = convert_to_utf8(bytes, utf16, name);
    } else {
        text = bytes;
    }
    const std::size_t bad = first_invalid_utf8(text);
    if (bad != std::string_view::npos)
        fail(where(name, position_of(text, bad)) + ": the byte " +
             hex_byte(static_cast<unsigned char>(text[bad])) +
             " is not UTF-8; say the file's encoding with --encoding (for example --encoding "
             "WINDOWS-1252)");
    check_text(text, name);
    return text;
}
