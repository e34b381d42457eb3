/*
 * Translates between code page 437 bytes and Unicode through one table of UTF-8 glyphs, indexed by
 * code. Text going out picks its glyphs straight from the table; the way back from a Unicode
 * character searches it, decoding each candidate entry as it goes. A glyph changed for codes 128
 * to 254 therefore changes both directions.
 */
#include "screen/cp437.h"

// clang-format off
const char* const cp437_utf8[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};
// clang-format on

namespace {

// The lead byte tells the length, and the low six bits of each following byte are appended: é,
// stored as C3 A9, gives 3 << 6 | 29 hex = E9. The input must be well-formed UTF-8, as the table's
// entries are.
char32_t decode_utf8(const char* s) {
    auto b = [&](int i) { return static_cast<unsigned char>(s[i]); };
    if (b(0) < 0x80) return b(0);
    if (b(0) < 0xE0) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (b(0) < 0xF0) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
}

} // namespace

int cp437_from_unicode(char32_t c) {
    if (c >= 32 && c < 127) return static_cast<int>(c);
    if (c == 0xA0) return 255; // no-break space
    // Codes 0 and 32 share the blank; 249 and 250 are told apart by their
    // code points, so a linear search over the table is exact.
    for (int code = 1; code < 256; ++code) {
        // Both codes were settled before the loop, 32 by the printable range and 255 by the
        // no-break space.
        if (code == 32 || code == 255) continue;
        if (decode_utf8(cp437_utf8[code]) == c) return code;
    }
    // Control characters end here too, since the table holds pictures for their codes: ♥ gives 3,
    // but U+0003 gives -1.
    return -1;
}

std::string cp437_text_to_utf8(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 128)
            out += cp437_utf8[c];
        else
            out += c == 0 ? ' ' : static_cast<char>(c);
    }
    return out;
}
