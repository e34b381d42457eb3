#include "terminal/key_decoder.h"

#include <utility>

#include "screen/cp437.h"
#include "screen/key_codes.h"

namespace {

constexpr char esc = '\x1b';
constexpr char ctrl_z = 26;

// Scan codes the decoder produces beyond those the program acts on.
constexpr int scan_null = 3; // Ctrl+2: the PC's NUL key
constexpr int scan_alt_backspace = 14;
constexpr int scan_shift_tab = 15;
constexpr int scan_alt_enter = 28;
constexpr int scan_ctrl_home = 119;
constexpr int scan_alt_tab = 165;

struct Capability {
    const char* name;
    int scan;
};

constexpr Capability capabilities[] = {
    {"kcuu1", scan_up},       {"kcud1", scan_down},      {"kcub1", scan_left},
    {"kcuf1", scan_right},    {"khome", scan_home},      {"kend", scan_end},
    {"kich1", scan_insert},   {"kdch1", scan_delete},    {"kpp", scan_page_up},
    {"knp", scan_page_down},  {"kLFT5", scan_ctrl_left}, {"kRIT5", scan_ctrl_right},
    {"kEND5", scan_ctrl_end}, {"kHOM5", scan_ctrl_home}, {"kcbt", scan_shift_tab},
    {"kf1", scan_f1},         {"kf2", scan_f1 + 1},      {"kf3", scan_f1 + 2},
    {"kf4", scan_f1 + 3},     {"kf5", scan_f1 + 4},      {"kf6", scan_f1 + 5},
    {"kf7", scan_f1 + 6},     {"kf8", scan_f1 + 7},      {"kf9", scan_f1 + 8},
    {"kf10", scan_f10},
};

struct Fallback {
    const char* bytes;
    int scan;
};

// What the common terminals send whatever their terminfo entry says: both
// cursor-key modes, the vt220 editing keys, rxvt's Ctrl forms and the
// Linux console's F1-F5.
constexpr Fallback fallbacks[] = {
    {"\x1b[A", scan_up},           {"\x1bOA", scan_up},
    {"\x1b[B", scan_down},         {"\x1bOB", scan_down},
    {"\x1b[C", scan_right},        {"\x1bOC", scan_right},
    {"\x1b[D", scan_left},         {"\x1bOD", scan_left},
    {"\x1b[H", scan_home},         {"\x1bOH", scan_home},
    {"\x1b[1~", scan_home},        {"\x1b[7~", scan_home},
    {"\x1b[F", scan_end},          {"\x1bOF", scan_end},
    {"\x1b[4~", scan_end},         {"\x1b[8~", scan_end},
    {"\x1b[2~", scan_insert},      {"\x1b[3~", scan_delete},
    {"\x1b[5~", scan_page_up},     {"\x1b[6~", scan_page_down},
    {"\x1b[1;5D", scan_ctrl_left}, {"\x1b[1;5C", scan_ctrl_right},
    {"\x1b[1;5F", scan_ctrl_end},  {"\x1b[1;5H", scan_ctrl_home},
    {"\x1bOd", scan_ctrl_left},    {"\x1bOc", scan_ctrl_right},
    {"\x1b[8^", scan_ctrl_end},    {"\x1b[7^", scan_ctrl_home},
    {"\x1b[Z", scan_shift_tab},    {"\x1bOP", scan_f1},
    {"\x1bOQ", scan_f1 + 1},       {"\x1bOR", scan_f1 + 2},
    {"\x1bOS", scan_f1 + 3},       {"\x1b[11~", scan_f1},
    {"\x1b[12~", scan_f1 + 1},     {"\x1b[13~", scan_f1 + 2},
    {"\x1b[14~", scan_f1 + 3},     {"\x1b[[A", scan_f1},
    {"\x1b[[B", scan_f1 + 1},      {"\x1b[[C", scan_f1 + 2},
    {"\x1b[[D", scan_f1 + 3},      {"\x1b[[E", scan_f1 + 4},
    {"\x1b[15~", scan_f1 + 4},     {"\x1b[17~", scan_f1 + 5},
    {"\x1b[18~", scan_f1 + 6},     {"\x1b[19~", scan_f1 + 7},
    {"\x1b[20~", scan_f1 + 8},     {"\x1b[21~", scan_f10},
};

// The keypad in application mode (smkx turns it on): Enter, the operators
// and the digits come as ESC O x, and mean what the key is labelled with.
constexpr std::string_view keypad_finals = "MXjklmnopqrstuvwxy";
constexpr std::string_view keypad_keys = "\r=*+,-./0123456789";

void add(KeyTable& table, std::string bytes, std::string key) {
    if (bytes.size() < 2 || bytes[0] != esc) return;
    for (const KeyEntry& entry : table.entries)
        if (entry.bytes == bytes) return;
    table.entries.push_back({std::move(bytes), std::move(key)});
}

// The scan code of Alt plus a printable ASCII character on a US keyboard:
// the scan code of the key whatever the Shift state, as the PC gives it.
int alt_scan(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    constexpr std::string_view shifted = "~!@#$%^&*()_+{}|:\"<>?";
    constexpr std::string_view unshifted = "`1234567890-=[]\\;',./";
    if (auto at = shifted.find(c); at != std::string_view::npos) c = unshifted[at];
    struct Row {
        std::string_view keys;
        int first_scan;
    };
    constexpr Row rows[] = {
        {"qwertyuiop[]", 16}, // 16 to 27
        {"asdfghjkl;'`", 30}, // 30 to 41
        {"\\zxcvbnm,./", 43}, // 43 to 53
        {"1234567890-=", 120},
    };
    for (const Row& row : rows)
        if (auto at = row.keys.find(c); at != std::string_view::npos)
            return row.first_scan + static_cast<int>(at);
    return 0;
}

// The bytes may be the start of something longer: decode nothing yet.
DecodedKey need_more() {
    return {"", 0};
}
DecodedKey swallow(std::size_t used) {
    return {"", used};
}
DecodedKey extended(int scan, std::size_t used) {
    return {extended_key(scan), used};
}

bool young(std::int64_t age_us) {
    return age_us < esc_timeout_us;
}

bool in_range(unsigned char b, unsigned char low, unsigned char high) {
    return b >= low && b <= high;
}

// One UTF-8 character at the front of `input`, as its code page 437 code.
DecodedKey decode_utf8(std::string_view input, std::int64_t age_us) {
    const auto b0 = static_cast<unsigned char>(input[0]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (in_range(b0, 0xC2, 0xDF))
        length = 2;
    else if (in_range(b0, 0xE0, 0xEF))
        length = 3;
    else if (in_range(b0, 0xF0, 0xF4))
        length = 4;
    else
        return swallow(1);
    if (b0 == 0xE0) low = 0xA0;  // no overlong forms
    if (b0 == 0xED) high = 0x9F; // no surrogates
    if (b0 == 0xF0) low = 0x90;  // no overlong forms
    if (b0 == 0xF4) high = 0x8F; // nothing above U+10FFFF
    char32_t c = b0 & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == input.size()) return young(age_us) ? need_more() : swallow(i);
        const auto b = static_cast<unsigned char>(input[i]);
        if (!in_range(b, i == 1 ? low : 0x80, i == 1 ? high : 0xBF)) return swallow(i);
        c = c << 6 | (b & 0x3F);
    }
    const int code = cp437_from_unicode(c);
    // No code (-1), or the glyph of a code below 32, which would arrive as a
    // control key (an arrow as Esc, a note as Enter): one key that says a
    // character came that cannot be typed.
    if (code < 32) return extended(scan_no_code, length);
    return {std::string(1, static_cast<char>(code)), length};
}

enum class Parse { complete, incomplete, broken };

struct Sequence {
    Parse parse;
    std::size_t length; // bytes of the sequence; for broken, those before the bad byte
};

// ESC [ parameters intermediates final, at the front of `input`. Also the
// Linux console's ESC [ [ x and rxvt's Shift forms ending in '$' (ESC [ 3 $).
Sequence parse_csi(std::string_view input) {
    const std::size_t n = input.size();
    std::size_t i = 2;
    if (i < n && input[i] == '[') {
        if (++i == n) return {Parse::incomplete, i};
        if (in_range(static_cast<unsigned char>(input[i]), 0x40, 0x7E))
            return {Parse::complete, i + 1};
        return {Parse::broken, i};
    }
    bool plain = true; // parameters of digits and ';' only
    while (i < n && in_range(static_cast<unsigned char>(input[i]), 0x30, 0x3F)) {
        plain = plain && in_range(static_cast<unsigned char>(input[i]), '0', ';');
        ++i;
    }
    const bool any_parameters = i > 2;
    while (i < n && in_range(static_cast<unsigned char>(input[i]), 0x20, 0x2F)) {
        if (input[i] == '$' && plain && any_parameters) return {Parse::complete, i + 1};
        ++i;
    }
    if (i == n) return {Parse::incomplete, i};
    if (in_range(static_cast<unsigned char>(input[i]), 0x40, 0x7E)) return {Parse::complete, i + 1};
    return {Parse::broken, i};
}

// ESC O final, also with parameters (ESC O 5 P, as older terminals send
// modified function keys).
Sequence parse_ss3(std::string_view input) {
    const std::size_t n = input.size();
    std::size_t i = 2;
    while (i < n && in_range(static_cast<unsigned char>(input[i]), 0x30, 0x3F))
        ++i;
    if (i == n) return {Parse::incomplete, i};
    if (in_range(static_cast<unsigned char>(input[i]), 0x40, 0x7E)) return {Parse::complete, i + 1};
    return {Parse::broken, i};
}

// What ESC followed by something the table does not know is.
DecodedKey decode_escape(std::string_view input, std::int64_t age_us) {
    if (input.size() == 1) return young(age_us) ? need_more() : DecodedKey{"\x1b", 1};
    const char c = input[1];
    if (c == '[' || c == 'O') {
        const Sequence s = c == '[' ? parse_csi(input) : parse_ss3(input);
        switch (s.parse) {
        case Parse::complete: return swallow(s.length);
        case Parse::incomplete:
            if (young(age_us)) return need_more();
            break;
        case Parse::broken: break;
        }
        // ESC [ or ESC O with nothing that continues it: Alt+[ or Alt+O.
        return s.length == 2 ? extended(alt_scan(c), 2) : swallow(s.length);
    }
    if (c == ' ') return {" ", 2}; // Alt+Space is the space, as on the PC
    if (in_range(static_cast<unsigned char>(c), 0x21, 0x7E)) return extended(alt_scan(c), 2);
    if (c == '\x7f' || c == '\b') return extended(scan_alt_backspace, 2);
    if (c == '\r') return extended(scan_alt_enter, 2);
    if (c == '\t') return extended(scan_alt_tab, 2);
    if (static_cast<unsigned char>(c) >= 0x80) {
        // Alt with a character beyond ASCII: no PC key, swallowed whole.
        const DecodedKey rest = decode_utf8(input.substr(1), age_us);
        return rest.used == 0 ? need_more() : swallow(1 + rest.used);
    }
    // ESC, then another control key (also a second ESC): the first is Esc.
    return {"\x1b", 1};
}

} // namespace

KeyTable make_key_table(std::string (*lookup)(const char* capname)) {
    KeyTable table;
    for (const Capability& cap : capabilities)
        add(table, lookup(cap.name), extended_key(cap.scan));
    add(table, lookup("kent"), "\r");
    for (const Fallback& f : fallbacks)
        add(table, f.bytes, extended_key(f.scan));
    for (std::size_t i = 0; i < keypad_finals.size(); ++i)
        add(table, std::string{esc, 'O', keypad_finals[i]}, std::string(1, keypad_keys[i]));
    return table;
}

DecodedKey decode_key(const KeyTable& table, std::string_view input, std::int64_t age_us) {
    const auto b = static_cast<unsigned char>(input[0]);
    if (b == esc) {
        // Longest entry that matches; wait while the bytes could still grow
        // into a longer one.
        const KeyEntry* best = nullptr;
        bool longer_possible = false;
        for (const KeyEntry& entry : table.entries) {
            if (input.starts_with(entry.bytes)) {
                if (!best || entry.bytes.size() > best->bytes.size()) best = &entry;
            } else if (std::string_view{entry.bytes}.starts_with(input)) {
                longer_possible = true;
            }
        }
        if (longer_possible && young(age_us)) return need_more();
        if (best) return {best->key, best->bytes.size()};
        return decode_escape(input, age_us);
    }
    if (b == ctrl_z) return {"", 1, true};
    if (b == 127 || b == '\b') return {"\b", 1};
    if (b == 0) return extended(scan_null, 1);
    if (b < 0x80) return {std::string(1, static_cast<char>(b)), 1};
    return decode_utf8(input, age_us);
}
