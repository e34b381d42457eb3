#include "terminal/replies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(Replies, AnswersAreTakenOutKeysStayInOrder) {
    const struct Case {
        const char* name;
        std::string bytes;
        // Here -1 means that no style was found, which includes a status answer with no digits
        // before its " q".
        int style;
        bool attributes;
        std::string rest, unfinished;
    } cases[] = {
        {"both answers", "\x1bP1$r2 q\x1b\\\x1b[?1;2c", 2, true, "", ""},
        {"the older validity digit", "\x1bP0$r4 q\x1b\\\x1b[?62;22c", 4, true, "", ""},
        {"two-digit style", "\x1bP1$r12 q\x1b\\", 12, false, "", ""},
        {"no number before \" q\"", "\x1bP1$r q\x1b\\\x1b[?1;2c", -1, true, "", ""},
        {"not valid, no text", "\x1bP0$r\x1b\\\x1b[?6c", -1, true, "", ""},
        {"another setting's answer", "\x1bP1$r0m\x1b\\", -1, false, "", ""},
        {"device attributes alone", "\x1b[?1;2c", -1, true, "", ""},
        {"keys around and between", "ab\x1bP1$r6 q\x1b\\c\x1b[Ad\x1b[?1;2ce", 6, true,
         "abc\x1b[Ade", ""},
        {"no answer at all", "Jane \x1bp\x1b[3~\xc3\xa9", -1, false, "Jane \x1bp\x1b[3~\xc3\xa9",
         ""},
        {"Alt+P is no answer", "\x1bPx", -1, false, "\x1bPx", ""},
        {"a cursor-key report is no answer", "\x1b[?1;2$y", -1, false, "\x1b[?1;2$y", ""},
        {"control byte inside the string", "\x1bP1$r2\r q\x1b\\", -1, false, "\x1bP1$r2\r q\x1b\\",
         ""},
        {"the string broken off by ESC", "\x1bP1$r2\x1bx", -1, false, "\x1bP1$r2\x1bx", ""},
        // Cut short by the read: the start waits for the rest.
        {"a lone ESC", "ab\x1b", -1, false, "ab", "\x1b"},
        {"half a status string", "x\x1bP1$r2 ", -1, false, "x", "\x1bP1$r2 "},
        {"all but the final backslash", "\x1bP1$r2 q\x1b", -1, false, "", "\x1bP1$r2 q\x1b"},
        {"half the attributes", "\x1bP1$r2 q\x1b\\y\x1b[?1;", 2, false, "y", "\x1b[?1;"},
        {"ESC [ may be either", "\x1b[", -1, false, "", "\x1b["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replies r = take_replies(c.bytes);
        EXPECT_EQ(r.cursor_style, c.style);
        EXPECT_EQ(r.device_attributes, c.attributes);
        EXPECT_EQ(r.rest, c.rest);
        EXPECT_EQ(r.unfinished, c.unfinished);
    }
}

TEST(Replies, AttributeNumbersAndWindowPixels) {
    const struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> attributes;
        int width, height;
        std::string rest, unfinished;
    } cases[] = {
        {"sixels among the attributes", "\x1b[?62;4;22c", {62, 4, 22}, 0, 0, "", ""},
        {"no sixels", "\x1b[?64;1;9;15;22c", {64, 1, 9, 15, 22}, 0, 0, "", ""},
        {"no numbers", "\x1b[?c", {}, 0, 0, "", ""},
        {"a number too long is none", "\x1b[?62;4444444c", {62, -1}, 0, 0, "", ""},
        {"height comes first", "\x1b[4;600;800t", {}, 800, 600, "", ""},
        {"pixels then attributes", "\x1b[4;1080;1920t\x1b[?65;4c", {65, 4}, 1920, 1080, "", ""},
        {"keys between", "a\x1b[4;20;30tb\x1b[4~c\x1b[?1;2cd", {1, 2}, 30, 20, "ab\x1b[4~cd", ""},
        {"a letter where a number goes", "\x1b[4;x", {}, 0, 0, "\x1b[4;x", ""},
        {"another window report", "\x1b[8;24;80t", {}, 0, 0, "\x1b[8;24;80t", ""},
        {"one number only", "\x1b[4;600t", {}, 0, 0, "\x1b[4;600t", ""},
        {"an empty number", "\x1b[4;;800t", {}, 0, 0, "\x1b[4;;800t", ""},
        {"seven digits is no size", "\x1b[4;1000000;8t", {}, 0, 0, "\x1b[4;1000000;8t", ""},
        {"a modified key is no answer", "\x1b[4;5~", {}, 0, 0, "\x1b[4;5~", ""},
        {"half the size", "k\x1b[4;600;8", {}, 0, 0, "k", "\x1b[4;600;8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replies r = take_replies(c.bytes);
        EXPECT_EQ(r.attributes, c.attributes);
        EXPECT_EQ(r.window_pixel_width, c.width);
        EXPECT_EQ(r.window_pixel_height, c.height);
        EXPECT_EQ(r.rest, c.rest);
        EXPECT_EQ(r.unfinished, c.unfinished);
    }
}

TEST(Replies, AnAnswerSplitAnywhereIsFoundWhole) {
    // qlabels' start asks for the cursor style, qlprint for the window's
    // pixels; both end with the device attributes.
    const struct Case {
        const char* name;
        std::string answers;
        int style;
        std::vector<int> attributes;
        int width, height;
    } cases[] = {
        {"qlabels", "\x1bP1$r4 q\x1b\\\x1b[?1;2c", 4, {1, 2}, 0, 0},
        {"qlprint", "\x1b[4;768;1024t\x1b[?62;4;22c", -1, {62, 4, 22}, 1024, 768},
    };
    for (const Case& c : cases) {
        for (std::size_t cut = 0; cut <= c.answers.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << c.name << ", cut " << cut);
            // As the backend does it: the unfinished part goes in front of the
            // next read.
            Replies first = take_replies('k' + c.answers.substr(0, cut));
            Replies second = take_replies(first.unfinished + c.answers.substr(cut) + "z");
            EXPECT_EQ(first.rest + second.rest, "kz");
            EXPECT_EQ(std::max(first.cursor_style, second.cursor_style), c.style);
            EXPECT_TRUE(first.device_attributes || second.device_attributes);
            EXPECT_EQ(second.device_attributes ? second.attributes : first.attributes,
                      c.attributes);
            EXPECT_EQ(std::max(first.window_pixel_width, second.window_pixel_width), c.width);
            EXPECT_EQ(std::max(first.window_pixel_height, second.window_pixel_height), c.height);
            EXPECT_EQ(second.unfinished, "");
        }
    }
}

} // namespace
