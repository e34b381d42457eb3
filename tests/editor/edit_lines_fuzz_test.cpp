// Random key streams against the editor's invariants, checked at every wait
// for a key: widths kept, every field showing its stored line, cursor inside
// the current field and visible, no cell outside the fields touched, no
// colour changed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/edit_lines.h"
#include "screen/backend.h"
#include "screen/console.h"
#include "screen/errors.h"
#include "screen/key_codes.h"
#include "screen/memory_backend.h"
#include "workflow/entry_area.h"

namespace {

constexpr int first_row = address_first_row;
constexpr int start_column = address_start_column;
constexpr auto& widths = address_widths;

// What the frame check needs to see of the running call.
struct Watched {
    const std::vector<std::string>* lines;
    const int* current_row;
    const int* insert_mode;
    bool fresh_start;    // no NUL may stay in any line
    ScreenMemory before; // the screen at the call
};
Watched watched;

const Backend* memory = nullptr; // the in-memory backend, wrapped below
Backend checking;

bool in_field(int row, int column) {
    const int k = row - first_row;
    return k >= 0 && k < 3 && column >= start_column && column < start_column + widths[k];
}

// No colour changes anywhere, no character changes outside the fields.
void check_screen(const ScreenMemory& screen) {
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column) {
            const std::uint8_t* now = screen_cell(screen, row, column);
            const std::uint8_t* was = screen_cell(watched.before, row, column);
            if (now[1] != was[1] || (now[0] != was[0] && !in_field(row, column))) {
                ADD_FAILURE() << "cell " << row << "," << column << " changed";
                return;
            }
        }
}

// Each field shows exactly its stored line; a NUL shows as a blank.
void check_fields(const ScreenMemory& screen) {
    const std::vector<std::string>& lines = *watched.lines;
    for (std::size_t k = 0; k < lines.size(); ++k)
        for (std::size_t i = 0; i < lines[k].size(); ++i) {
            auto shown = [](unsigned char ch) { return ch == 0 ? ' ' : ch; };
            const std::uint8_t cell = *screen_cell(screen, first_row + static_cast<int>(k),
                                                   start_column + static_cast<int>(i));
            if (shown(cell) != shown(lines[k][i])) {
                ADD_FAILURE() << "line " << k + 1 << " position " << i + 1 << " holds code "
                              << int(static_cast<unsigned char>(lines[k][i])) << ", shows "
                              << int(cell);
                return;
            }
        }
}

void check_frame(const Console& frame) {
    if (::testing::Test::HasFailure()) return; // one report is enough
    const std::vector<std::string>& lines = *watched.lines;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        ASSERT_EQ(static_cast<int>(lines[k].size()), widths[k]) << "line " << k + 1;
        for (unsigned char ch : lines[k])
            ASSERT_TRUE((ch == 0 && !watched.fresh_start) || (ch >= 32 && ch <= 126) ||
                        (ch >= 128 && ch <= 254))
                << "line " << k + 1 << " stores code " << int(ch);
    }
    check_fields(frame.screen);
    const ConsoleState& s = frame.state;
    ASSERT_EQ(s.row, *watched.current_row);
    ASSERT_TRUE(in_field(s.row, s.column)) << s.row << "," << s.column;
    ASSERT_TRUE(s.cursor_visible);
    ASSERT_EQ(s.cursor_start, *watched.insert_mode == 1 ? 7 : 0);
    ASSERT_EQ(s.cursor_stop, 7);
    check_screen(frame.screen);
}

void check_frames() {
    for (const Console& frame : memory_backend.frames)
        check_frame(frame);
    memory_backend.frames.clear();
}

bool checked_wait_for_input() {
    try {
        memory->wait_for_input();
    } catch (const ScriptEnded&) {
        check_frames();
        throw;
    }
    check_frames();
    return true;
}

std::string random_key(std::mt19937& rng) {
    static const int table_scans[] = {scan_home,   scan_up,    scan_page_up, scan_left,
                                      scan_end,    scan_right, scan_down,    scan_page_down,
                                      scan_insert, scan_delete};
    static const int other_scans[] = {
        0,  1,  scan_alt_q,     scan_f1,         scan_f10,      74,  76,
        78, 84, scan_ctrl_left, scan_ctrl_right, scan_ctrl_end, 132, 254};
    auto pick = [&rng](int n) { return static_cast<int>(rng() % n); };
    const int kind = pick(1000);
    if (kind < 60) return " "; // blanks often: they decide whether a line is full
    if (kind < 380) return std::string(1, static_cast<char>(32 + pick(95)));
    if (kind < 440) return std::string(1, static_cast<char>(128 + pick(127))); // ü, é, ß, ...
    if (kind < 450) return extended_key(scan_no_code);
    if (kind < 740) return extended_key(table_scans[pick(std::size(table_scans))]);
    if (kind < 820) return extended_key(other_scans[pick(std::size(other_scans))]);
    if (kind < 850) return "\r";
    if (kind < 853) return "\x1b";
    // Any other one-character code but the Break: 1 to 31, 127 and 255.
    int code;
    do
        code = pick(256);
    while (code == 0 || code == key_break || (code >= 32 && code <= 126) ||
           (code >= 128 && code <= 254));
    return std::string(1, static_cast<char>(code));
}

enum class Ending { returned, aborted, waiting };

TEST(EditLinesFuzz, RandomKeyStreamsKeepTheInvariants) {
    for (unsigned seed = 1; seed <= 8 && !::testing::Test::HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        use_memory_backend();
        memory = backend;
        checking = *memory;
        checking.wait_for_input = checked_wait_for_input;
        backend = &checking;
        draw_entry_area();
        memory_backend.frames.clear(); // the explode's steps, not the editor's
        std::vector<std::string> lines;
        for (int keys_sent = 0; keys_sent < 600 && !::testing::Test::HasFailure();) {
            // Lines back to NULs, or what the last call left; then a fresh
            // start, or a re-edit that keeps the screen as the last call left
            // it.
            const bool reset = lines.empty() || rng() % 3 == 0;
            if (reset) lines = empty_address_lines();
            int current_row = first_row;
            int insert_mode = static_cast<int>(rng() % 3);
            // The caller shows empty fields for NUL lines and on a fresh start.
            if (reset || insert_mode != 0)
                for (int k = 0; k < 3; ++k)
                    for (int i = 0; i < widths[k]; ++i)
                        *screen_cell(console.screen, first_row + k, start_column + i) = ' ';
            watched = {&lines, &current_row, &insert_mode, insert_mode != 0, console.screen};

            std::vector<std::string> script;
            const int count = 20 + static_cast<int>(rng() % 200);
            while (static_cast<int>(script.size()) < 2 * count) {
                // Now and then a run that reaches the last column, and a
                // blank there.
                std::vector<std::string> keys = {random_key(rng)};
                if (rng() % 25 == 0) keys = {extended_key(scan_end), " "};
                if (rng() % 40 == 0) keys.assign(20 + rng() % 10, extended_key(scan_right));
                for (const std::string& key : keys) {
                    script.push_back(""); // a wait, and so a frame, before every key
                    script.push_back(key);
                }
            }
            feed_keys(script);
            Ending ending = Ending::waiting;
            try {
                edit_lines(lines, current_row, start_column, insert_mode);
                ending = Ending::returned;
            } catch (const NumberedError& e) {
                ASSERT_EQ(e.number, 1);
                ending = Ending::aborted;
            } catch (const ScriptEnded&) {
            }
            const std::size_t used = script.size() - memory_backend.keys.size();
            memory_backend.keys.clear();
            keys_sent += static_cast<int>(used / 2);
            ASSERT_GT(used, 0u);
            const std::string& last = script[used - 1];
            switch (ending) {
            case Ending::returned:
                EXPECT_TRUE(last == "\r" || (last.size() == 1 && last != "\b" && last != "\x1b" &&
                                             lines[2].back() != ' '))
                    << "returned after key " << int(static_cast<unsigned char>(last.back()));
                EXPECT_EQ(current_row, first_row + 3);
                EXPECT_EQ(console.state.row, first_row + 3);
                EXPECT_EQ(console.state.column, start_column);
                break;
            case Ending::aborted: EXPECT_EQ(last, "\x1b"); break;
            case Ending::waiting: EXPECT_EQ(used, script.size()); break;
            }
            for (std::size_t k = 0; k < lines.size(); ++k)
                EXPECT_EQ(static_cast<int>(lines[k].size()), widths[k]);
            check_screen(console.screen);
            check_fields(console.screen);
        }
        backend = memory;
    }
}

} // namespace
