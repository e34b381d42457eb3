// qlprint: prints labels from the job file that qlabels writes or from a
// merge file of addresses (CSV, vCard), on the roll or on a stock of
// labels, as a PDF that goes to the printer when one is named; and lists
// the stock, the print queues, or writes a calibration page.
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

#include "qlprint/interrupt.h"
#include "qlprint/run.h"

#ifdef __SANITIZE_ADDRESS__
// fontconfig keeps its font patterns to the end of the process, where the
// leak checker cannot see them held: not a leak of this program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
// Quietly, so stderr keeps to what the program says.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
    // The PDF writer takes and frees large blocks page after page; giving
    // them back to the system each time costs more than all the drawing.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 4 << 20);
    ignore_file_size_signal();
    const std::vector<std::string> args(argv + 1, argv + argc);
    Environment environment;
    environment.pdf_path = std::getenv("QLPRINT_PDF");
    environment.lpdest = std::getenv("LPDEST");
    environment.printer = std::getenv("PRINTER");
    environment.wait = std::getenv("QLPRINT_WAIT");
    environment.term = std::getenv("TERM");
    environment.settings.stock = std::getenv("QLPRINT_STOCK");
    environment.settings.start = std::getenv("QLPRINT_START");
    environment.settings.offset = std::getenv("QLPRINT_OFFSET");
    environment.settings.preview = std::getenv("QLPRINT_PREVIEW");
    environment.settings.valign = std::getenv("QLPRINT_VALIGN");
    environment.settings.home_country = std::getenv("QLPRINT_HOME_COUNTRY");
    environment.settings.min_size = std::getenv("QLPRINT_MIN_SIZE");
    environment.settings.language = std::getenv("QLPRINT_LANGUAGE");
    environment.settings.show = std::getenv("QLPRINT_SHOW");
    environment.settings.locale = {std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                   std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                                   std::getenv("LC_ADDRESS")};
    environment.settings.xdg_config_home = std::getenv("XDG_CONFIG_HOME");
    environment.settings.xdg_data_dirs = std::getenv("XDG_DATA_DIRS");
    environment.settings.xdg_cache_home = std::getenv("XDG_CACHE_HOME");
    environment.settings.home = std::getenv("HOME");
    return run_qlprint(args, environment, stderr, STDIN_FILENO);
}
