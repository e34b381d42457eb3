// qlabels: an address-label utility for the text terminal.
#include "screen/ending.h"
#include "screen/errors.h"
#include "terminal/terminal.h"
#include "workflow/main_flow.h"

int main() {
    start_terminal();
    try {
        main_flow();
    } catch (const NumberedError& e) {
        // An error outside the flow's operations has no handler.
        fatal_report(e);
    }
}
