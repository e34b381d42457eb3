#include "tests/qlprint/system_templates.h"

#include <sys/stat.h>

const char* const system_templates = "/usr/share/libglabels-3.0/templates";
const EnvVars system_data = {{"XDG_DATA_DIRS", "/usr/share"}};

bool have_system_templates() {
    struct stat status {};
    return stat(system_templates, &status) == 0 && S_ISDIR(status.st_mode);
}

RunResult run_calibration(const ScratchDir& dir, const std::string& stock) {
    EnvVars env = system_data;
    env.push_back({"QLPRINT_PDF", "cal.pdf"});
    return run_qlprint_binary({"--calibrate", stock}, dir.path, "", env);
}

bool same_grids(const Stock& a, const Stock& b) {
    if (a.grids.size() != b.grids.size()) return false;
    for (std::size_t i = 0; i < a.grids.size(); ++i) {
        const Grid &g = a.grids[i], &h = b.grids[i];
        if (g.columns != h.columns || g.rows != h.rows || g.left != h.left || g.top != h.top ||
            g.pitch_x != h.pitch_x || g.pitch_y != h.pitch_y)
            return false;
    }
    return a.label_width == b.label_width && a.label_height == b.label_height;
}
