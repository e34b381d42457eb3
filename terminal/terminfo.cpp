/*
 * Looks up capabilities in the loaded terminal entry and turns the library's different failure
 * values into one absent value per type. terminfo_setup has to succeed first: until then the
 * shared flag makes each lookup report absence without asking the library.
 */
#include "terminal/terminfo.h"

#include <curses.h>
#include <term.h>

namespace {

bool loaded = false;

const char* lookup(const char* capname) {
    if (!loaded) return nullptr;
    char* s = tigetstr(capname);
    // tigetstr gives (char*)-1 for a name that is no string capability, null for an absent one.
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
    return s;
}

} // namespace

bool terminfo_setup() {
    int err = 0;
    // fd 1 and a status out-parameter: never prints, never exits.
    loaded = setupterm(nullptr, 1, &err) == OK;
    return loaded;
}

std::string terminfo_string(const char* capname) {
    const char* s = lookup(capname);
    return s ? s : "";
}

int terminfo_number(const char* capname) {
    if (!loaded) return -1;
    int n = tigetnum(capname);
    return n < 0 ? -1 : n;
}

std::string terminfo_param(const char* capname, int parameter) {
    const char* s = lookup(capname);
    if (!s) return "";
    const char* r = tiparm(s, parameter);
    return r ? r : "";
}

bool terminfo_flag(const char* capname) {
    // 1 set, 0 absent, -1 not a boolean capability.
    return loaded && tigetflag(capname) == 1;
}

const Terminfo terminfo_database = {terminfo_string, terminfo_number, terminfo_param,
                                    terminfo_flag};
