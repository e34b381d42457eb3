// The terminal database, through libtinfo. Only this unit includes its
// header, whose capability macros would clash with ordinary names.
#pragma once

#include <string>

// Reads the entry of $TERM; false when there is none.
bool terminfo_setup();

// A string capability, "" when absent.
std::string terminfo_string(const char* capname);

// A numeric capability, -1 when absent.
int terminfo_number(const char* capname);

// A string capability with one parameter filled in, "" when absent.
std::string terminfo_param(const char* capname, int parameter);

// A boolean capability (the entry's own extensions such as RGB included),
// false when absent or not a boolean.
bool terminfo_flag(const char* capname);

// The capabilities by name, so that a test can stand in for the database.
struct Terminfo {
    std::string (*string)(const char* capname);
    int (*number)(const char* capname);
    std::string (*param)(const char* capname, int parameter);
    bool (*flag)(const char* capname);
};

// The entry terminfo_setup() read.
extern const Terminfo terminfo_database;
