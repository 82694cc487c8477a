// Preparing the console for full-screen editing and putting it back.
#include <gtest/gtest.h>

#include "files/edinf.h"
#include "files/fatal.h"
#include "host/term.h"
#include "host/termdev.h"
#include "screen/console.h"

namespace {

class TtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto d = std::make_unique<ScriptDevice>(std::vector<std::string>{});
        // Read before the move, which leaves d empty; the tests look at the device through this
        // pointer, which does not own it.
        dev = d.get();
        term_set_device(std::move(d));
        console_reset();
    }
    void TearDown() override
    {
        // Runs while the device is still set, also after tests that never opened it or already
        // gave it back.
        resave_tty(1);
        term_set_device(nullptr);
    }
    ScriptDevice *dev = nullptr;
};

TEST_F(TtyTest, FlagOneDoesNothing)
{
    // Neither value is one that set_tty(0) gives (23 rows, 72 or 79 columns), so a change would
    // show.
    Scr_size = 10;
    Colm_size = 50;
    EXPECT_EQ(set_tty(1), 0);
    EXPECT_EQ(Scr_size, 10);
    EXPECT_EQ(Colm_size, 50);
    EXPECT_EQ(dev->is_open(), 0);
}

TEST_F(TtyTest, PrepareAndRestore)
{
    for (int num : {1, 0}) {
        Num_disp = num;
        DATA_POS = num ? 8 : 1;
        // Set again in each round, so that the 23 below can't be left over from the round before.
        Scr_size = 10;
        EXPECT_EQ(set_tty(0), 0);
        EXPECT_EQ(Scr_size, 23);
        // The 80 columns less DATA_POS: 80 - 8 = 72 with line numbers, 80 - 1 = 79 without.
        EXPECT_EQ(Colm_size, num ? 72 : 79);
        EXPECT_EQ(Scrol_top, 1);
        EXPECT_EQ(Scrol_botom, 23);
        EXPECT_EQ(dev->is_open(), 1);
        display(0, 3, "text");
        EXPECT_EQ(resave_tty(0), 0);
        EXPECT_EQ(Scrol_top, 1);
        EXPECT_EQ(Scrol_botom, 24);
        int row, col;
        term_cursor(row, col);
        EXPECT_EQ(row, 25);
        EXPECT_EQ(col, 1);
        EXPECT_EQ(dev->is_open(), 0);
        // What was pending reached the terminal before it was given back.
        EXPECT_NE(dev->output().find("text"), std::string::npos);
    }
}

TEST_F(TtyTest, RestoreWithFlagOneLeavesTheCursor)
{
    set_tty(0);
    move_csr(5, 5);
    resave_tty(1);
    int row, col;
    term_cursor(row, col);
    EXPECT_EQ(row, 6);
    // Text column 5 plus the 8 of the number area; flag 0 would have left row 25, column 1.
    EXPECT_EQ(col, 13);
}

}  // namespace
