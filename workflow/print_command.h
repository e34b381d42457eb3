// The print command: the print program told the job file and the font.
#pragma once

#include <string>
#include <string_view>

// The label job file, in the current directory.
inline constexpr std::string_view job_file_name = "name.fil";

// "qlprint name.fil  +fo " + font_name + " +pl 1i +lm .5i -tm -bm": the
// command as the flow builds it, the font exactly as typed.
std::string print_command(std::string_view font_name);

// Runs the print command for `font_name` with run_command, its length
// checked as built (more than 124 characters: error 5, nothing run). Each
// blank-separated word of the font that holds anything but letters, digits
// and . - _ + , / : @ % goes to the interpreter in single quotes, so the
// print program receives the font's words as literal text and nothing of
// them is interpreted; an ordinary font name leaves the command byte for
// byte as built.
void run_print_command(std::string_view font_name);
