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

// text converted from encoding (an iconv name) to UTF-8; name is the file
// for messages. Fails on an unknown encoding or bytes that are not of it.
std::string convert_to_utf8(std::string_view text, const std::string& encoding,
                            const std::string& name);

// The byte order mark bytes start with: "UTF-8", "UTF-16LE", "UTF-16BE",
// or empty.
std::string byte_order_mark(std::string_view bytes);

// Fails, naming the line, when text holds a NUL or a line longer than
// max_source_line_bytes.
void check_text(std::string_view text, const std::string& name);

// The merge file's bytes as UTF-8 without a byte order mark: converted
// from encoding when one is named, else by its byte order mark, else
// checked to be UTF-8.
std::string decode_merge_text(std::string_view bytes, const std::string& encoding,
                              const std::string& name);
