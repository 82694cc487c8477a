// FWD_WORD and BAK_WORD in the real program: within the line, then on to the
// nearest line with a word, over lines without one, and nothing past either end.
#include <gtest/gtest.h>

#include "support/harness.h"

namespace {

using harness::cursor_at;
using harness::edit;
using harness::keys;

const std::vector<std::string> Text{"one two", "", "three four"};

TEST(WordKeys, AcrossLinesBothWays)
{
    EXPECT_TRUE(cursor_at(edit(Text, keys("Ctrl-f")), 0, 4));                    // "two"
    EXPECT_TRUE(cursor_at(edit(Text, keys("Ctrl-f", "Ctrl-f")), 2, 0));          // "three", over the empty line
    EXPECT_TRUE(cursor_at(edit(Text, keys("Ctrl-f", "Ctrl-f", "Ctrl-f")), 2, 6));  // "four"
    EXPECT_TRUE(cursor_at(edit(Text, keys("Ctrl-f", "Ctrl-f", "Ctrl-g")), 0, 4));  // back to "two"
    EXPECT_TRUE(cursor_at(edit(Text, keys("Ctrl-f", "Ctrl-f", "Ctrl-f", "Ctrl-f")), 2, 6));  // no word after
    EXPECT_TRUE(cursor_at(edit(Text, keys("Ctrl-g")), 0, 0));                    // no word before
}

}  // namespace
