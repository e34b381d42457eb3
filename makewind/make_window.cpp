#include "makewind/make_window.h"

#include <cstdint>

#include "screen/backend.h"
#include "screen/console.h"
#include "screen/direct_print.h"
#include "screen/numbers.h"

namespace {

struct Frame {
    char top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};

// Code page 437 box-drawing codes, by frame style.
constexpr Frame frames[] = {
    {' ', ' ', ' ', ' ', ' ', ' '},
    {'\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9'},
    {'\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC'},
    {'\xD6', '\xC4', '\xB7', '\xBA', '\xD3', '\xBD'},
    {'\xD5', '\xCD', '\xB8', '\xB3', '\xD4', '\xBE'},
};
constexpr int frame_styles = sizeof frames / sizeof frames[0];

// The PC's colour adapter stores a cell in about two scan lines; explode
// steps are paced to that, so the animation looks the same on any terminal.
constexpr std::int64_t pace_per_cell_us = 127;

// The inside that one drawing step paints.
struct Rectangle {
    int top, left, bottom, right;
};

bool operator==(const Rectangle& a, const Rectangle& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Paints the window at `at`: the shadow first when asked for (then clears
// it), then the frame and inside, one direct_print per row. Returns the
// number of cells painted.
int draw_step(const Rectangle& at, const Frame& frame, int attribute, const std::string& title,
              int& shadow) {
    const int width = at.right - at.left + 1;
    std::string top = frame.top_left + std::string(width, frame.horizontal) + frame.top_right;
    const std::string middle = frame.vertical + std::string(width, ' ') + frame.vertical;
    const std::string bottom =
        frame.bottom_left + std::string(width, frame.horizontal) + frame.bottom_right;

    const int length = static_cast<int>(top.size());
    const int title_length = static_cast<int>(title.size());
    if (!title.empty() && title_length <= length - 5) {
        // Centred, halves to the even cell: never on the corner, never on the
        // last two cells.
        const int start = nearest_integer(length / 2.0 - (title_length + 1) / 2.0);
        top.replace(start - 1, title_length + 2, "[" + title + "]");
    }

    int cells = 0;
    const int frame_column = at.left - 1;
    if (shadow != 0) {
        const std::string blanks(width + 2, ' ');
        const int shadow_column = at.left - 3;
        const int black = 0;
        for (int row = at.top; row <= at.bottom + 2; ++row)
            direct_print(blanks, row, shadow_column, black);
        cells += (at.bottom - at.top + 3) * (width + 2);
        shadow = 0;
    }
    const int top_border = at.top - 1;
    const int bottom_border = at.bottom + 1;
    direct_print(top, top_border, frame_column, attribute);
    for (int row = at.top; row <= at.bottom; ++row)
        direct_print(middle, row, frame_column, attribute);
    direct_print(bottom, bottom_border, frame_column, attribute);
    return cells + (at.bottom - at.top + 3) * (width + 2);
}

// One explode step toward `target`: columns by three, rows by one, each side
// stopping at its target.
void grow(Rectangle& at, const Rectangle& target) {
    if (target.left < at.left) {
        at.left -= 3;
        if (target.left > at.left) at.left = target.left;
    }
    if (target.right > at.right) {
        at.right += 3;
        if (target.right < at.right) at.right = target.right;
    }
    if (target.top < at.top) --at.top;
    if (target.bottom > at.bottom) ++at.bottom;
}

} // namespace

// Refused, painting nothing (both flags still cleared):
// - a frame style outside 0 to 4;
// - top_row > bottom_row or left_column > right_column;
// - a block that leaves the screen (border rows 1 to 25, border columns 1 to 80);
// - a shadow to be painted that leaves the screen (bottom_row + 2 > 25 or left_column - 3 < 1).
void make_window(int& top_row, int& left_column, int& bottom_row, int& right_column,
                 int& frame_style, int& foreground, int& background, int& explode, int& shadow,
                 std::string& title) {
    // Written without adding to the arguments, so no value can overflow.
    const bool paints_shadow = explode == 0 && shadow != 0;
    const bool refused = frame_style < 0 || frame_style >= frame_styles || top_row > bottom_row ||
                         left_column > right_column || top_row < 2 || bottom_row >= screen_rows ||
                         left_column < 2 || right_column >= screen_columns ||
                         (paints_shadow && (bottom_row >= screen_rows - 1 || left_column < 4));
    if (refused) {
        explode = 0;
        shadow = 0;
        return;
    }

    const Frame& frame = frames[frame_style];
    // The foreground is added unmasked; unsigned, so no foreground can overflow.
    const int attribute = static_cast<int>(
        (static_cast<unsigned>(background & 7) * 16 + static_cast<unsigned>(foreground)) & 0xFF);
    const Rectangle target{top_row, left_column, bottom_row, right_column};

    if (explode == 0) {
        draw_step(target, frame, attribute, title, shadow);
        return;
    }

    shadow = 0;
    Rectangle at{
        top_row + (bottom_row - top_row) / 2,
        left_column + (right_column - left_column) / 2,
        bottom_row - (bottom_row - top_row) / 2,
        right_column - (right_column - left_column) / 2,
    };
    // An absolute deadline, so the time spent painting is part of the pace.
    std::int64_t deadline = backend->now_us();
    do {
        grow(at, target);
        deadline += pace_per_cell_us * draw_step(at, frame, attribute, title, shadow);
        present();
        backend->sleep_until_us(deadline);
    } while (!(at == target));
    explode = 0;
}
