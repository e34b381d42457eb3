/*
 * Brings a merge file's bytes to checked UTF-8. decode_merge_text picks the encoding, the named
 * one ahead of a byte order mark, and converts through iconv where needed; the result then passes
 * a UTF-8 test and check_text. The helpers at the top turn an offset into a line and byte for the
 * messages.
 */
#include "qlprint/input/text_encoding.h"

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
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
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

std::string convert_to_utf8(std::string_view text, const std::string& encoding,
                            const std::string& name) {
    iconv_t converter = iconv_open("UTF-8", encoding.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        fail("--encoding: " + quoted(encoding) +
             " is not an encoding this system converts (iconv -l lists them)");
    std::string out;
    // A first guess that the loop doubles when it is too small, as one byte can become three (the
    // euro sign of WINDOWS-1252). The 16 keeps the size above zero for empty text, so doubling
    // would still help.
    out.resize(text.size() * 2 + 16);
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    std::size_t done = 0;
    for (;;) {
        // Worked out anew from done on each pass, because a resize may move the buffer; in needs
        // no such care, as iconv advances it over text that stays put.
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
        // Closed here because the failure below leaves the loop without reaching the close after
        // it.
        iconv_close(converter);
        // The line is counted in what was converted, the byte in the file.
        const std::size_t offset = text.size() - in_left;
        const std::string_view so_far(out.data(), done);
        const TextPosition at{position_of(so_far, done).line, offset + 1};
        const std::string what =
            errno == EILSEQ ? "the byte " + hex_byte(static_cast<unsigned char>(text[offset])) +
                                  " is not " + encoding
                            : "the file ends inside a character of " + encoding;
        fail(name + " line " + std::to_string(at.line) + " (byte " + std::to_string(at.byte) +
             " of the file): " + what);
    }
    iconv_close(converter);
    out.resize(done);
    return out;
}

// The names returned are also the ones decode_merge_text gives to iconv. The UTF-16 names state
// the byte order, so the mark itself can be cut off first.
std::string byte_order_mark(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return "UTF-8";
    if (bytes.starts_with("\xFF\xFE")) return "UTF-16LE";
    if (bytes.starts_with("\xFE\xFF")) return "UTF-16BE";
    return "";
}

void check_text(std::string_view text, const std::string& name) {
    std::size_t line_start = 0;
    int line = 1;
    // Runs one step past the last byte, so a last line without a line end has its length tested
    // too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size() || text[i] == '\n' || text[i] == '\r';
        if (i - line_start > max_source_line_bytes)
            fail(name + " line " + std::to_string(line) + ": longer than " +
                 std::to_string(max_source_line_bytes >> 10) + " KiB; not an address file");
        if (end) {
            // Steps over the LF of a CR LF, which keeps the line numbers the same as those of
            // position_of.
            if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++line;
            line_start = i + 1;
        } else if (text[i] == '\0') {
            fail(where(name, {line, i - line_start + 1}) +
                 ": a NUL character (UTF-16 without a byte order mark? say --encoding UTF-16LE)");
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
        // Bytes FF FE read as UTF-16LE come out of the conversion as EF BB BF, so one test on the
        // result serves whatever encoding was named.
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    } else if (mark == "UTF-8") {
        text = bytes.substr(3);
    } else if (!mark.empty()) {
        text = convert_to_utf8(bytes.substr(2), mark, name);
    } else {
        text = bytes;
    }
    const std::size_t bad = first_invalid_utf8(text);
    if (bad != std::string_view::npos)
        fail(where(name, position_of(text, bad)) + ": the byte " +
             hex_byte(static_cast<unsigned char>(text[bad])) +
             " is not UTF-8; say the file's encoding with --encoding (for example --encoding "
             "WINDOWS-1252)");
    // Made on the decoded text, since UTF-16 holds a NUL byte in each ASCII character. Unmarked
    // UTF-16 of plain ASCII passes the UTF-8 test above and is caught here by its NULs.
    check_text(text, name);
    return text;
}
