/*
 * Feeds raw terminal bytes to take_replies and checks how it divides them: a cursor style, a flag
 * for device attributes, the bytes that remain as keys, and a trailing piece that cannot be judged
 * yet. The first test goes through a table of single reads. The second cuts one pair of answers at
 * every position and puts the unfinished piece of the first call in front of the second, which is
 * the order a caller has to follow.
 */
#include "terminal/replies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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

TEST(Replies, AnAnswerSplitAnywhereIsFoundWhole) {
    const std::string answers = "\x1bP1$r4 q\x1b\\\x1b[?1;2c";
    // The bound is inclusive, so the cuts include an empty first piece and a complete one.
    for (std::size_t cut = 0; cut <= answers.size(); ++cut) {
        SCOPED_TRACE(cut);
        // As the backend does it: the unfinished part goes in front of the
        // next read.
        Replies first = take_replies("k" + answers.substr(0, cut));
        Replies second = take_replies(first.unfinished + answers.substr(cut) + "z");
        EXPECT_EQ(first.rest + second.rest, "kz");
        // A call without a style gives -1, so the larger value is the style whichever call saw it.
        // Cut at 9, the first call holds back all nine bytes and the second finds the 4; cut at
        // 10, the first finds it.
        EXPECT_EQ(std::max(first.cursor_style, second.cursor_style), 4);
        EXPECT_TRUE(first.device_attributes || second.device_attributes);
        EXPECT_EQ(second.unfinished, "");
    }
}

} // namespace
