// vCard 2.1, 3.0 and 4.0 (.vcf) as address books and phones export them:
// the name (FN, else N), the company (ORG) and each postal address (ADR,
// with its type home or work). Folded lines are joined; 2.1's
// QUOTED-PRINTABLE values (with soft line breaks) and CHARSET are decoded;
// escaped commas, semicolons, backslashes and line breaks are read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qlprint/input/address.h"

// Whether text starts, after blanks, with BEGIN:VCARD.
bool looks_like_vcard(std::string_view text);

// The contacts of text, named name in messages. Values in UTF-8 unless a
// CHARSET says otherwise (converted); one that is neither fails, naming
// its line. A vCard without END:VCARD, one inside another, or text outside
// any fails, naming the line.
std::vector<Contact> parse_vcards(std::string_view text, const std::string& name);
