// vCard 2.1, 3.0 and 4.0 (.vcf) as address books and phones export them:
// the name (FN, else N), the company (ORG) and each postal address (ADR,
// with every type it has; its LABEL where it has no parts, as a 3.0 LABEL
// without an ADR). A 4.0 card's alternatives of one value (the same ALTID,
// each its LANGUAGE) are one, in the language wanted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qlprint/input/address.h"

// Whether text starts, after blanks, with BEGIN:VCARD.
bool looks_like_vcard(std::string_view text);

// The contacts of text, named name in messages; of alternatives, the one
// in the first of languages (tags as language_tags makes them) it has,
// else the first. Values in UTF-8 unless a CHARSET says otherwise
// (converted); one that is neither fails, naming its line. A vCard without
// END:VCARD, one inside another, or text outside any fails, naming the
// line.
std::vector<Contact> parse_vcards(std::string_view text, const std::string& name,
                                  const std::vector<std::string>& languages = {});
