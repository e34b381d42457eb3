// The field editor on a real terminal.
#include "tests/e2e/e2e.h"

namespace {

bool cursor_at(Session* s, int row, int column) {
    return wait_until(
        s, [&](Session* t) { return cursor_row(t) == row && cursor_column(t) == column; });
}

TEST(Editor, TypingInsertDeleteBackspaceAndEsc) {
    Qlabels q;
    ASSERT_TRUE(q.ready());
    EXPECT_EQ(cursor_shape(q.s), VTERM_PROP_CURSORSHAPE_UNDERLINE);

    send_text(q.s, "Jane Doe");
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "Jane Doe "));
    send_key(q.s, VTERM_KEY_HOME);
    send_text(q.s, "X"); // insert mode: the rest moves right
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "XJane Doe "));
    EXPECT_TRUE(cursor_at(q.s, 10, 36));

    send_key(q.s, VTERM_KEY_INS);
    EXPECT_TRUE(wait_until(
        q.s, [](Session* s) { return cursor_shape(s) == VTERM_PROP_CURSORSHAPE_BLOCK; }));
    EXPECT_TRUE(cursor_blink(q.s));
    send_text(q.s, "Y"); // overtype: replaces the 'J'
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "XYane Doe "));
    send_key(q.s, VTERM_KEY_INS);
    EXPECT_TRUE(wait_until(
        q.s, [](Session* s) { return cursor_shape(s) == VTERM_PROP_CURSORSHAPE_UNDERLINE; }));

    send_key(q.s, VTERM_KEY_DEL); // removes the 'a' under the cursor
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "XYne Doe  "));
    EXPECT_TRUE(cursor_at(q.s, 10, 37));
    send_key(q.s, VTERM_KEY_BACKSPACE); // removes the 'Y'
    ASSERT_TRUE(wait_for_text(q.s, 10, 35, "Xne Doe   "));
    EXPECT_TRUE(cursor_at(q.s, 10, 36));
    EXPECT_EQ(cell_at(q.s, 10, 40).bg, ansi_cyan);

    send_key(q.s, VTERM_KEY_DOWN);
    EXPECT_TRUE(cursor_at(q.s, 11, 35));
    send_text(q.s, "1 Main St");
    ASSERT_TRUE(wait_for_text(q.s, 11, 35, "1 Main St"));
    wait_quiet(q.s, 50);
    EXPECT_EQ(row_text(q.s, 10), "               Name:              Xne Doe");
    EXPECT_EQ(row_text(q.s, 11), "               Address:           1 Main St");

    // Esc aborts the entry: the closing screen.
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_TRUE(q.modes_restored()) << describe_modes(current_modes(q.s));
    EXPECT_EQ(row_text(q.s, 4), "    continue to use it.");
    EXPECT_EQ(row_text(q.s, 10), "");
    EXPECT_EQ(row_text(q.s, 11), "");
    EXPECT_EQ(cursor_row(q.s), 10);
    EXPECT_EQ(cursor_column(q.s), 1);
}

TEST(Editor, LeavingTheLastLineAsksForConfirmation) {
    Qlabels q;
    ASSERT_TRUE(q.ready());
    send_text(q.s, "A\rB\r");
    ASSERT_TRUE(wait_for_text(q.s, 11, 35, "B"));
    EXPECT_TRUE(cursor_at(q.s, 12, 35));
    // A full last line moves on by itself, with the bell, and the editor
    // returns: the confirmation prompt follows.
    send_text(q.s, std::string(30, 'z'));
    ASSERT_TRUE(wait_for_text(q.s, 17, 30, "Correct ? Y/N "));
    EXPECT_EQ(row_text(q.s, 12), "               City, State  ZIP   " + std::string(30, 'z'));
    EXPECT_GE(bell_count(q.s), 1);
    EXPECT_TRUE(cursor_at(q.s, 17, 44));
    send_text(q.s, "n"); // back into the editor, in overtype mode
    EXPECT_TRUE(cursor_at(q.s, 10, 35));
    EXPECT_TRUE(wait_until(
        q.s, [](Session* s) { return cursor_shape(s) == VTERM_PROP_CURSORSHAPE_BLOCK; }));
    EXPECT_EQ(row_text(q.s, 17), "");
    send_key(q.s, VTERM_KEY_ESCAPE);
    EXPECT_EQ(q.exit_code(), 0);
    EXPECT_EQ(row_text(q.s, 4), "    continue to use it.");
    EXPECT_TRUE(q.modes_restored());
}

} // namespace
