// MAKEWIND: framed text windows painted straight into the screen cells,
// with an optional explode from the centre, a shadow and a bracketed title.
#pragma once

#include <string>

// Paints the window whose inside is rows top_row..bottom_row, columns
// left_column..right_column, with a border ring one cell wide around it, in
// attribute (background AND 7) * 16 + foreground. Frame styles: 0 blank,
// 1 single lines, 2 double, 3 double sides, 4 double top and bottom.
// `title`, when it fits (length <= inside width - 3), shows as "[title]"
// centred in the top border.
// `explode` nonzero grows the window from its centre, one paced frame per
// step; zero paints it at once, with the shadow when `shadow` is nonzero.
// Both flags read 0 afterwards; nothing else is written back. Only the screen
// cells change: the cursor, the colours and the scroll stay as they are.
void make_window(int& top_row, int& left_column, int& bottom_row, int& right_column,
                 int& frame_style, int& foreground, int& background, int& explode, int& shadow,
                 std::string& title);
