// The terminal's answers to the queries qlabels and qlprint send, taken out
// of what it sends: its cursor style (a DECRPSS string, ESC P 1 $ r 2 SP q
// ESC \), its primary device attributes (ESC [ ? 1 ; 2 c) and its window's
// size in pixels (ESC [ 4 ; height ; width t). Pure: bytes in, answers and
// the other bytes out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Replies {
    int cursor_style = -1;          // the DECSCUSR number reported; -1 none
    bool device_attributes = false; // the device-attributes answer was there
    std::vector<int> attributes;    // its numbers in order (4: sixels; -1: too long)
    int window_pixel_width = 0, window_pixel_height = 0; // 0: not answered
    std::string rest;       // the bytes that are no answer, in order: keys
    std::string unfinished; // after rest: bytes at the end that may be the start of an answer
};

// Takes every complete answer out of `bytes`. Either validity digit of a
// DECRPSS string is accepted (terminals differ); a string that holds no
// number before " q" reports no style but is still taken out.
Replies take_replies(std::string_view bytes);
