// The print command: the print program told the job file and the font.
#pragma once

#include <string>
#include <string_view>

#include "screen/command.h"

// The label job file, in the current directory.
inline constexpr std::string_view job_file_name = "name.fil";

// "qlprint name.fil  +fo " + font_name + " +pl 1i +lm .5i -tm -bm": the
// command as the flow builds it, the font exactly as typed.
std::string print_command(std::string_view font_name);

// The longest font name the print command can carry.
int font_name_max_length();

// Runs the print command for `font_name` with run_command, its length
// checked as built (more than 124 characters: error 5, nothing run), and
// returns how it ended. Each blank-separated word of the font that holds
// anything but letters, digits and . - _ + , / : @ % goes to the
// interpreter in single quotes, so the print program receives the font's
// words as literal text and nothing of them is interpreted; an ordinary
// font name leaves the command byte for byte as built. A
// `print_program_directory` that is set comes first on the command's PATH.
CommandOutcome run_print_command(std::string_view font_name);

// The directory of the running program when an executable qlprint stands
// in it, else "" (a directory whose name holds a ':' cannot go on PATH).
std::string own_print_program_directory();

// Where the print program of this build or install stands: set by main()
// from own_print_program_directory(), so that qlabels run from its build
// tree, or installed where PATH does not look, runs its own qlprint. ""
// leaves PATH as it is.
extern std::string print_program_directory;
