// Merge input as UTF-8 text: a byte order mark or a named encoding (through
// iconv) decides; without either the bytes must already be UTF-8. What
// cannot be read is said with its line and byte, never passed on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most bytes a merge file may hold, and the longest line of it.
constexpr std::size_t max_merge_bytes = 64u << 20;
constexpr std::size_t max_source_line_bytes = 1u << 20;

// text converted from encoding (an iconv name) to UTF-8, or why not:
// each caller says it as its source of the encoding is named.
enum class ConversionFault { none, unknown_encoding, bad_byte, cut_short };
struct Conversion {
    std::string text; // what was converted, up to a fault
    ConversionFault fault = ConversionFault::none;
    std::size_t offset = 0; // in text given: the bad byte, or the character cut short
};
Conversion converted_to_utf8(std::string_view text, const std::string& encoding);

// text converted from encoding (named by --encoding or a byte order mark)
// to UTF-8; name is the file for messages. Fails on an unknown encoding
// or bytes that are not of it, naming the line.
std::string convert_to_utf8(std::string_view text, const std::string& encoding,
                            const std::string& name);

// The byte order mark bytes start with: "UTF-8", "UTF-16LE", "UTF-16BE",
// or empty.
std::string byte_order_mark(std::string_view bytes);

// "UTF-16LE" or "UTF-16BE" where bytes without a mark have the NULs of
// UTF-16 text (every other byte NUL in the ASCII of its line ends and
// separators), else empty.
std::string utf16_without_mark(std::string_view bytes);

// The encoding bytes say by themselves: a byte order mark, else UTF-16's
// NULs; empty for neither.
std::string detected_encoding(std::string_view bytes);

// Fails, naming the line, when text holds a NUL or a line longer than
// max_source_line_bytes.
void check_text(std::string_view text, const std::string& name);

// The merge file's bytes as UTF-8 without a byte order mark: converted
// from encoding when one is named, else by what detected_encoding says,
// else checked to be UTF-8.
std::string decode_merge_text(std::string_view bytes, const std::string& encoding,
                              const std::string& name);
