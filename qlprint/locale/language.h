// Languages as a user names them and as address books tag their text: the
// tags of --language, the user's own from the locale as gettext finds
// them, and which of a vCard's alternatives (ADR;ALTID=1;LANGUAGE=ja and
// ADR;ALTID=1;LANGUAGE=en) is in the language wanted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The tags of a colon list ("ja:en-GB", "de_AT.UTF-8"), each lower case
// with '-' between its subtags and without a locale's codeset or
// modifier; "C" and "POSIX" name none. Empty items are skipped.
std::vector<std::string> language_tags(std::string_view list);

// Whether text is a colon list of language tags: each a primary subtag of
// 2 to 8 letters, then subtags of letters and digits.
bool is_language_list(std::string_view text);

// The user's languages as gettext looks them up: LANGUAGE (a colon list),
// else the first set of LC_ALL, LC_MESSAGES and LANG; a locale of C or
// POSIX names none. Each is null when not set.
struct LocaleEnvironment {
    const char* language = nullptr;
    const char* lc_all = nullptr;
    const char* lc_messages = nullptr;
    const char* lang = nullptr;
    const char* lc_address = nullptr; // for the territory
};
std::string locale_languages(const LocaleEnvironment& environment);

// The territory of the locale addresses are written in: that of the
// first set of LC_ALL, LC_ADDRESS and LANG, upper case ("DE" of
// "de_DE.UTF-8"); empty for C, POSIX or a locale of no territory.
std::string locale_territory(const LocaleEnvironment& environment);

// How well tag matches wanted (tags as language_tags makes them), lower
// better: the whole tag at the first place it is wanted, then its primary
// subtag ("en" for en-GB, en-GB for en-US); npos for no match.
std::size_t language_rank(const std::vector<std::string>& wanted, std::string_view tag);
