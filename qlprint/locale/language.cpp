#include "qlprint/locale/language.h"

#include <cstring>

namespace {

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A tag as compared: lower case, '-' between subtags, no ".UTF-8" or
// "@euro" of a locale's name.
std::string tag_of(std::string_view text) {
    text = text.substr(0, text.find_first_of(".@"));
    std::string tag;
    for (char c : text) {
        if (c == '_') c = '-';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        tag += c;
    }
    return tag;
}

std::string_view primary(std::string_view tag) {
    return tag.substr(0, tag.find('-'));
}

bool is_tag(std::string_view tag) {
    const std::string_view first = primary(tag);
    if (first.size() < 2 || first.size() > 8) return false;
    for (const char c : first)
        if (!is_letter(c)) return false;
    std::size_t subtag = 0;
    for (std::size_t i = first.size(); i < tag.size(); ++i) {
        if (tag[i] == '-') {
            if (subtag == 0 && i > first.size()) return false;
            subtag = 0;
            continue;
        }
        if (!is_letter(tag[i]) && !is_digit(tag[i])) return false;
        ++subtag;
    }
    return tag.size() == first.size() || subtag > 0;
}

} // namespace

std::vector<std::string> language_tags(std::string_view list) {
    std::vector<std::string> tags;
    while (true) {
        const std::size_t colon = list.find(':');
        const std::string_view item = list.substr(0, colon);
        if (!item.empty() && item != "C" && item != "POSIX" && !item.starts_with("C.") &&
            !item.starts_with("POSIX."))
            tags.push_back(tag_of(item));
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return tags;
}

bool is_language_list(std::string_view text) {
    const std::vector<std::string> tags = language_tags(text);
    if (tags.empty()) return false;
    for (const std::string& tag : tags)
        if (!is_tag(tag)) return false;
    return true;
}

std::string locale_languages(const LocaleEnvironment& environment) {
    auto set = [](const char* value) { return value && *value; };
    // gettext reads LANGUAGE only where the locale is not C.
    const char* locale = set(environment.lc_all)        ? environment.lc_all
                         : set(environment.lc_messages) ? environment.lc_messages
                         : set(environment.lang)        ? environment.lang
                                                        : nullptr;
    if (locale && language_tags(locale).empty()) return "";
    if (set(environment.language) && !language_tags(environment.language).empty())
        return environment.language;
    return locale ? locale : "";
}

std::string locale_territory(const LocaleEnvironment& environment) {
    auto set = [](const char* value) { return value && *value; };
    const char* locale = set(environment.lc_all)       ? environment.lc_all
                         : set(environment.lc_address) ? environment.lc_address
                         : set(environment.lang)       ? environment.lang
                                                       : nullptr;
    if (!locale) return "";
    // language[_TERRITORY][.codeset][@modifier]
    const std::string_view name = std::string_view(locale).substr(0, std::strcspn(locale, ".@"));
    const std::size_t underscore = name.find('_');
    if (underscore == std::string_view::npos) return "";
    std::string territory(name.substr(underscore + 1));
    for (char& c : territory) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return "";
    }
    return territory.size() == 2 ? territory : "";
}

std::size_t language_rank(const std::vector<std::string>& wanted, std::string_view text) {
    const std::string tag = tag_of(text);
    if (tag.empty()) return std::string::npos;
    for (std::size_t k = 0; k < wanted.size(); ++k)
        if (wanted[k] == tag) return 2 * k;
    for (std::size_t k = 0; k < wanted.size(); ++k)
        if (primary(wanted[k]) == primary(tag)) return 2 * k + 1;
    return std::string::npos;
}
