// The page in the terminal: the kind each terminal gets, and pictures that
// stay within the room they are given, in every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "qlprint/render/terminal_page.h"

namespace {

// A letter page of white paper with a dark block where a label's text is.
PagePicture letter_page() {
    PagePicture picture;
    picture.width = 612;
    picture.height = 792;
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0xffffffffu);
    for (int y = 40; y < 100; ++y)
        for (int x = 30; x < 200; ++x)
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = 0xff000000u;
    return picture;
}

// The cells a line of character cells takes: UTF-8 characters but those of
// escape sequences.
int cells_of(const std::string& line) {
    int cells = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x1b') {
            while (i < line.size() && line[i] != 'm')
                ++i;
            continue;
        }
        cells += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    }
    return cells;
}

int number_after(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + key.size()));
}

TEST(QlprintTerminalPage, EachTerminalGetsTheKindItTakes) {
    const struct {
        const char* what;
        ShowKind asked;
        bool sixels; // the device attributes say so
        std::vector<std::string> environment;
        ShowKind kind;
    } cases[] = {
        {"xterm as it answers",
         ShowKind::automatic,
         false,
         {"TERM=xterm-256color"},
         ShowKind::symbols},
        {"xterm as a VT340", ShowKind::automatic, true, {"TERM=xterm"}, ShowKind::sixels},
        {"kitty", ShowKind::automatic, false, {"TERM=xterm-kitty"}, ShowKind::kitty},
        {"mlterm by its name", ShowKind::automatic, false, {"TERM=mlterm"}, ShowKind::sixels},
        {"tmux",
         ShowKind::automatic,
         false,
         {"TERM=tmux-256color", "TMUX=/tmp/t,1,0"},
         ShowKind::symbols},
        {"the Linux console", ShowKind::automatic, false, {"TERM=linux"}, ShowKind::symbols},
        {"a kind named wins", ShowKind::symbols, true, {"TERM=xterm-kitty"}, ShowKind::symbols},
        {"sixels named", ShowKind::sixels, false, {"TERM=xterm"}, ShowKind::sixels},
    };
    for (const auto& c : cases)
        EXPECT_EQ(picture_kind(c.asked, c.sixels, c.environment), c.kind) << c.what;
}

TEST(QlprintTerminalPage, ThePictureStaysWithinItsRoom) {
    const PagePicture page = letter_page();
    const struct {
        const char* what;
        ShowKind kind;
        int columns, rows, cell_width, cell_height;
        const char* term;
    } cases[] = {
        {"cells, 100 x 38", ShowKind::symbols, 100, 38, 10, 20, "TERM=xterm-256color"},
        {"cells, a wide short window", ShowKind::symbols, 200, 10, 10, 20, "TERM=linux"},
        {"sixels", ShowKind::sixels, 100, 38, 8, 16, "TERM=xterm"},
        {"sixels, more room than is kept", ShowKind::sixels, 300, 100, 10, 20, "TERM=xterm"},
        {"kitty", ShowKind::kitty, 100, 38, 9, 18, "TERM=xterm-kitty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TerminalScreen screen{c.kind,       c.columns,     c.rows,
                                    c.cell_width, c.cell_height, {c.term}};
        const PixelRoom room = picture_room(screen);
        EXPECT_LE(room.width, c.columns * c.cell_width);
        EXPECT_LE(room.height, c.rows * c.cell_height);
        const TerminalPicture drawn = terminal_page(page, screen);
        ASSERT_GT(drawn.rows, 0);
        EXPECT_LE(drawn.rows, c.rows);
        EXPECT_TRUE(drawn.bytes.ends_with("\x1b[0m\n"));
        if (c.kind == ShowKind::symbols) {
            const std::string body = drawn.bytes.substr(0, drawn.bytes.size() - 1);
            int rows = 0;
            for (std::size_t start = 0; start <= body.size(); ++rows) {
                const std::size_t end = std::min(body.find('\n', start), body.size());
                EXPECT_LE(cells_of(body.substr(start, end - start)), c.columns);
                start = end + 1;
            }
            EXPECT_EQ(rows, drawn.rows);
            // The page's shape kept: a letter page taller than wide, cells
            // twice as tall as wide.
            EXPECT_NEAR(cells_of(body.substr(0, body.find('\n'))), drawn.rows * 2 * 612.0 / 792, 2);
        } else if (c.kind == ShowKind::sixels) {
            ASSERT_TRUE(drawn.bytes.starts_with("\x1bP"));
            // The raster attributes: "1;1;WIDTH;HEIGHT.
            const std::size_t at = drawn.bytes.find("\"1;1;");
            ASSERT_NE(at, std::string::npos);
            int width = 0, height = 0;
            ASSERT_EQ(std::sscanf(drawn.bytes.c_str() + at, "\"1;1;%d;%d", &width, &height), 2);
            EXPECT_LE(width, std::min(1000, c.columns * c.cell_width));
            EXPECT_LE(height, std::min(1000, c.rows * c.cell_height));
            EXPECT_GT(height, width); // upright, as the page
        } else {
            EXPECT_TRUE(drawn.bytes.starts_with("\x1b_G"));
            EXPECT_NE(drawn.bytes.find("f=32"), std::string::npos);
            EXPECT_LE(number_after(drawn.bytes, "s="), c.columns * c.cell_width);
            EXPECT_LE(number_after(drawn.bytes, "v="), c.rows * c.cell_height);
            EXPECT_LE(number_after(drawn.bytes, "c="), c.columns);
            EXPECT_LE(number_after(drawn.bytes, "r="), c.rows);
        }
    }
}

TEST(QlprintTerminalPage, NoPictureDrawsNothing) {
    EXPECT_TRUE(terminal_page({}, TerminalScreen{}).bytes.empty());
}

} // namespace
