// Marks: one set of letters per file, moving with inserted and deleted lines.
#include <gtest/gtest.h>

#include "command/marks.h"
#include "lists/names.h"

namespace {

class Marks : public ::testing::Test {
protected:
    Name_info list{};
    void TearDown() override { del_allname(&list); }
    int line(int fno, int letter)
    {
        int l = 0;
        return get_mark_id(list, fno, letter, l) < 0 ? -1 : l;
    }
};

TEST_F(Marks, EachFileHasItsOwnLetters)
{
    EXPECT_EQ(set_mark_id(list, 0, 'a', 10), 0);
    EXPECT_EQ(set_mark_id(list, 1, 'a', 3), 0);
    EXPECT_EQ(line(0, 'a'), 10);
    EXPECT_EQ(line(1, 'a'), 3);
    EXPECT_EQ(line(2, 'a'), -1);
    EXPECT_EQ(line(0, 'b'), -1);
    EXPECT_STREQ(list.name, "0000-a");
    // Marking again moves the mark; no second record appears.
    EXPECT_EQ(set_mark_id(list, 0, 'a', 7), 0);
    EXPECT_EQ(line(0, 'a'), 7);
    int live = 0;
    for (const Name_info *p = &list; p != nullptr; p = p->next)
        live += p->name != nullptr;
    EXPECT_EQ(live, 2);
    // Only lower-case letters name marks.
    EXPECT_EQ(set_mark_id(list, 0, 'A', 1), -1);
    EXPECT_EQ(set_mark_id(list, 0, '{', 1), -1);
    EXPECT_EQ(line(0, 'z'), -1);
}

TEST_F(Marks, InsertsBeforeAMarkMoveItDown)
{
    set_mark_id(list, 0, 'a', 10);
    set_mark_id(list, 0, 'b', 4);
    set_mark_id(list, 0, 'c', 5);
    set_mark_id(list, 1, 'a', 10);
    upd_mark_inside(list, 0, 5, 1);
    upd_mark_inside(list, 0, 5, 1);
    EXPECT_EQ(line(0, 'a'), 12);
    EXPECT_EQ(line(0, 'b'), 4);
    EXPECT_EQ(line(0, 'c'), 7);  // a line inserted at its line pushes it down
    EXPECT_EQ(line(1, 'a'), 10);
}

TEST_F(Marks, DeletingAMarkedLineRemovesTheMark)
{
    set_mark_id(list, 0, 'a', 10);
    set_mark_id(list, 0, 'b', 12);
    set_mark_id(list, 0, 'c', 3);
    set_mark_id(list, 1, 'a', 10);
    upd_mark_inside(list, 0, 10, -1);
    EXPECT_EQ(line(0, 'a'), -1);
    EXPECT_EQ(line(0, 'b'), 11);
    EXPECT_EQ(line(0, 'c'), 3);
    EXPECT_EQ(line(1, 'a'), 10);
    // The hole the mark left is used again.
    EXPECT_EQ(set_mark_id(list, 0, 'd', 1), 0);
    EXPECT_EQ(line(0, 'd'), 1);
    EXPECT_EQ(line(0, 'b'), 11);
}

TEST_F(Marks, RemovingByRangeTouchesOneFileAndPassesMarksOutside)
{
    for (int l = 0; l < 26; l++)
        set_mark_id(list, 7, 'a' + l, l + 1);
    set_mark_id(list, 8, 'a', 5);
    del_mark_outside(list, 7, 5, 20);
    for (int l = 0; l < 26; l++)
        EXPECT_EQ(line(7, 'a' + l), l + 1 >= 5 && l + 1 <= 20 ? -1 : l + 1) << char('a' + l);
    EXPECT_EQ(line(8, 'a'), 5);
    del_mark_outside(list, 7, 1, 1000000);
    for (int l = 0; l < 26; l++)
        EXPECT_EQ(line(7, 'a' + l), -1);
    EXPECT_EQ(line(8, 'a'), 5);
}

TEST_F(Marks, FileNumbersDoNotShareAPrefix)
{
    // File 1's prefix "0001-" must not take in file 10's marks ("0010-").
    set_mark_id(list, 1, 'a', 5);
    set_mark_id(list, 10, 'a', 5);
    upd_mark_inside(list, 1, 1, 1);
    EXPECT_EQ(line(1, 'a'), 6);
    EXPECT_EQ(line(10, 'a'), 5);
}

}  // namespace
