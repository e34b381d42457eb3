// --help's text: the usage, then one line for each option, environment
// variable and the configuration file.
#pragma once

extern const char* const qlprint_help;
