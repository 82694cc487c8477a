// FWD_WORD and BAK_WORD in the real program: within the line, then on to the
// nearest line with a word, over lines without one, and nothing past either end.
#include <gtest/gtest.h>

#include "support/harness.h"

namespace {

// Where the cursor ends after the keys on a three-line text: text row and data column.
std::pair<int, int> cursor_after(harness::Keys k)
{
    harness::Run run;
    run.args = {"t.txt"};
    run.files = {{"t.txt", "one two\n\nthree four"}};
    run.keys = std::move(k);
    auto r = harness::run(run);
    EXPECT_TRUE(r.have_screen) << r.err;
    return {r.screen.cur_row - 1, r.screen.cur_col - 8};
}

TEST(WordKeys, AcrossLinesBothWays)
{
    using P = std::pair<int, int>;
    EXPECT_EQ(cursor_after(harness::keys("Ctrl-f")), (P{0, 4}));                      // "two"
    EXPECT_EQ(cursor_after(harness::keys("Ctrl-f", "Ctrl-f")), (P{2, 0}));            // "three", over the empty line
    EXPECT_EQ(cursor_after(harness::keys("Ctrl-f", "Ctrl-f", "Ctrl-f")), (P{2, 6}));  // "four"
    EXPECT_EQ(cursor_after(harness::keys("Ctrl-f", "Ctrl-f", "Ctrl-g")), (P{0, 4}));  // back to "two"
    EXPECT_EQ(cursor_after(harness::keys("Ctrl-f", "Ctrl-f", "Ctrl-f", "Ctrl-f")), (P{2, 6}));  // no word after
    EXPECT_EQ(cursor_after(harness::keys("Ctrl-g")), (P{0, 0}));                      // no word before
}

}  // namespace
