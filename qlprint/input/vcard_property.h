// The content lines of a vCard file as phones and address books write
// them: physical lines unfolded into logical ones, each read as
// "[group.]NAME;PARAM=...:value", and a value decoded to UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A logical line: folded lines (starting with a blank) joined, and 2.1's
// quoted-printable soft line breaks; number is its first physical line.
struct VcardLine {
    std::string text;
    int number = 0;
};

// The logical lines of text. CR LF, LF, CR and the CR CR LF of a file
// copied in text mode each end a line; blank lines are none, also between
// a line and the rest of it folded on.
std::vector<VcardLine> vcard_lines(std::string_view text);

struct VcardProperty {
    std::string name;               // upper case, without its group
    std::string group;              // lower case: "item1" of "item1.ADR"; empty for none
    std::vector<std::string> types; // lower case: "home", "work", "pref" ...
    bool quoted_printable = false;
    std::string charset;
    std::string altid, language; // ALTID and LANGUAGE: alternatives of one value
    std::string label;           // 4.0's LABEL parameter of an ADR, unescaped
    std::string value;           // as written
    int line = 0;
};

// The property of one logical line; name is the file for messages. A line
// without its colon fails, naming it.
VcardProperty parse_property(std::string_view line, int number, const std::string& name);

// Whether a and b are the same letters, ignoring ASCII case.
bool same_word(std::string_view a, std::string_view b);

// The parts of text between the separator, where a backslash escapes the
// next character and (with quotes) double quotes enclose; kept raw.
std::vector<std::string> split(std::string_view text, char separator, bool quotes = false);

// text with its escapes read: "\n" a line break, "\," a comma ...
std::string unescaped(std::string_view text);

// A value's text in UTF-8: quoted-printable decoded, converted from its
// CHARSET, and checked; a CHARSET not known, or bytes not of it or not
// UTF-8, fail naming the property's line.
std::string decoded(const VcardProperty& property, std::string_view raw, const std::string& name);
