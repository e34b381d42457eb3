#include "qlprint/input/header_names.h"

#include <charconv>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "qlprint/text.h"

namespace {

// header_names.txt, as the build made it a literal.
// clang-format off
constexpr std::string_view names_table =
#include "header_names_table.inc"
    ;
// clang-format on

// The table's [PART] and [group NAME] headings.
constexpr std::pair<std::string_view, Part> part_headings[] = {
    {"name", Part::name},
    {"prefix", Part::prefix},
    {"given", Part::given},
    {"middle", Part::middle},
    {"family", Part::family},
    {"suffix", Part::suffix},
    {"company", Part::company},
    {"street", Part::street},
    {"extended", Part::extended},
    {"po_box", Part::po_box},
    {"city", Part::city},
    {"district", Part::district},
    {"region", Part::region},
    {"postal_code", Part::postal_code},
    {"sorting_code", Part::sorting_code},
    {"country", Part::country},
    {"city_line", Part::city_line},
    {"whole", Part::whole},
};
constexpr std::pair<std::string_view, int> group_headings[] = {
    {"home", home_group}, {"work", work_group}, {"other", 3},   {"mailing", 4},
    {"billing", 5},       {"shipping", 6},      {"default", 7},
};

struct Names {
    std::map<std::string, Part> parts;               // by each spelling's key
    std::vector<std::pair<std::string, int>> groups; // the words' keys, in order
};

// The table read once: each name under its heading. The first spelling of
// a key keeps it.
const Names& names() {
    static const Names table = [] {
        Names read;
        std::optional<Part> part;
        int group = 0;
        for (std::size_t start = 0; start < names_table.size();) {
            std::size_t end = names_table.find('\n', start);
            if (end == std::string_view::npos) end = names_table.size();
            const std::string_view line = trimmed(names_table.substr(start, end - start));
            start = end + 1;
            if (line.empty() || line.starts_with('#')) continue;
            if (line.starts_with('[')) {
                const std::string_view heading = trimmed(line.substr(1, line.size() - 2));
                part.reset();
                group = 0;
                for (const auto& [word, value] : part_headings)
                    if (heading == word) part = value;
                for (const auto& [word, value] : group_headings)
                    if (heading == "group " + std::string(word)) group = value;
                continue;
            }
            const std::string key = header_key(std::string(line));
            if (part) read.parts.emplace(key, *part);
            if (group != 0) read.groups.emplace_back(key, group);
        }
        return read;
    }();
    return table;
}

std::optional<Part> part_of(const std::string& key) {
    const auto found = names().parts.find(key);
    if (found == names().parts.end()) return std::nullopt;
    return found->second;
}

std::optional<Part> address_part_of(const std::string& key) {
    const auto part = part_of(key);
    if (part && *part >= Part::street) return part;
    return std::nullopt;
}

// key without the group's words where they stand as words of it, or empty.
std::string without_words(const std::string& key, const std::string& words) {
    const std::string padded = " " + key + " ";
    const std::size_t at = padded.find(" " + words + " ");
    if (at == std::string::npos) return "";
    std::string rest = padded.substr(0, at) + padded.substr(at + words.size() + 1);
    return std::string(trimmed(rest));
}

} // namespace

std::string header_key(const std::string& header) {
    std::string key;
    for (char c : folded(without_accents(header))) {
        if (c == '_' || c == '.' || c == '\t' || c == '(' || c == ')' || c == '\r' || c == '\n')
            c = ' ';
        if (c == ' ' && (key.empty() || key.back() == ' ')) continue;
        key += c;
    }
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    return key;
}

std::optional<ColumnRole> known_column(const std::string& header) {
    const std::string key = header_key(header);
    if (key.empty()) return std::nullopt;
    if (const auto part = part_of(key)) return ColumnRole{*part, 0};
    // An export's numbered addresses: "Address 2 - Postal Code".
    if (key.starts_with("address ")) {
        const std::size_t dash = key.find(" - ");
        const std::string digits = key.substr(8, dash == std::string::npos ? 0 : dash - 8);
        int number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (dash != std::string::npos && error == std::errc() &&
            end == digits.data() + digits.size() && number >= 1 && number <= 99) {
            const std::string part = key.substr(dash + 3);
            if (part == "type" || part == "label") return ColumnRole{Part::type, 10 + number};
            if (const auto found = address_part_of(part)) return ColumnRole{*found, 10 + number};
        }
    }
    for (const auto& [words, group] : names().groups) {
        const std::string rest = without_words(key, words);
        if (rest.empty()) continue;
        if (const auto part = address_part_of(rest)) return ColumnRole{*part, group};
    }
    return std::nullopt;
}

int label_group(const std::string& label) {
    const std::string key = header_key(label);
    for (const auto& [words, group] : names().groups)
        if (key == words || !without_words(key, words).empty()) return group;
    return 0;
}
