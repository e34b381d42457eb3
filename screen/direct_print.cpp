#include "screen/direct_print.h"

#include <cstdint>

#include "screen/console.h"

void direct_print(const std::string& text, const int& row, const int& column,
                  const int& attribute) {
    if (text.empty()) return;
    constexpr long long cells = screen_bytes / 2;
    const std::uint8_t attribute_byte = static_cast<std::uint8_t>(attribute & 0xFF);
    // The PC waits for the retrace here; on this screen make_window paces its
    // explode steps instead, so the cells are simply stored.
    long long cell = (static_cast<long long>(row) - 1) * console.screen.columns + (column - 1);
    for (unsigned char code : text) {
        // Cells outside the screen memory (past its end, or row/column below 1) are dropped.
        if (cell >= cells) break;
        if (cell >= 0) {
            console.screen.bytes[cell * 2] = code;
            console.screen.bytes[cell * 2 + 1] = attribute_byte;
        }
        ++cell;
    }
}
