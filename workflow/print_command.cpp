#include "workflow/print_command.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view command_head = "qlprint name.fil  +fo ";
constexpr std::string_view command_tail = " +pl 1i +lm .5i -tm -bm";

// Characters a POSIX shell takes literally anywhere in a word after the
// first. Code page 437's upper half becomes UTF-8, whose bytes no shell
// interprets.
bool literal_in_shell(unsigned char c) {
    if (c >= 128) return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("._-+,/:@%").find(static_cast<char>(c)) != std::string_view::npos;
}

// A word in single quotes, each quote in it as '\''.
void append_quoted(std::string& out, std::string_view word) {
    out += '\'';
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
}

// The font for the interpreter: blanks stay as they are and part the words,
// as in the command as built; a word with any other character is quoted.
std::string shell_font(std::string_view font) {
    std::string out;
    std::size_t i = 0;
    while (i < font.size()) {
        if (font[i] == ' ') {
            out += ' ';
            ++i;
            continue;
        }
        std::size_t end = font.find(' ', i);
        if (end == std::string_view::npos) end = font.size();
        const std::string_view word = font.substr(i, end - i);
        bool plain = true;
        for (unsigned char c : word)
            plain = plain && literal_in_shell(c);
        if (plain)
            out += word;
        else
            append_quoted(out, word);
        i = end;
    }
    return out;
}

} // namespace

std::string print_program_directory;

std::string print_command(std::string_view font_name) {
    std::string command(command_head);
    command += font_name;
    command += command_tail;
    return command;
}

int font_name_max_length() {
    return command_max_length - static_cast<int>(command_head.size() + command_tail.size());
}

std::string own_print_program_directory() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    std::string dir(exe, static_cast<std::size_t>(n));
    dir.erase(dir.rfind('/') + 1);
    if (dir.find(':') != std::string::npos) return "";
    const std::string qlprint = dir + "qlprint";
    struct stat st;
    if (stat(qlprint.c_str(), &st) < 0 || !S_ISREG(st.st_mode) || access(qlprint.c_str(), X_OK) < 0)
        return "";
    if (dir.size() > 1) dir.pop_back(); // no trailing '/', except for the root
    return dir;
}

CommandOutcome run_print_command(std::string_view font_name) {
    std::string shell_text(command_head);
    shell_text += shell_font(font_name);
    shell_text += command_tail;
    return run_command(print_command(font_name), shell_text, print_program_directory);
}
