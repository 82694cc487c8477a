// The error-list entries follow inserted and deleted lines of their file.
#include <gtest/gtest.h>

#include <string>

#include "lists/errlist.h"
#include "lists/names.h"
#include "store/mem.h"

namespace {

class Anchors : public ::testing::Test {
protected:
    Name_info list{};
    void TearDown() override
    {
        freeMem(list.value);
        list.value = nullptr;
        del_allname2(&list);
    }
    // Appends entry k on line for file fno.
    void entry(int k, int line, int fno)
    {
        ASSERT_EQ(add_list2(&list, std::to_string(k), "text", line, fno, 1), 0);
    }
    int line(int k) { return ser_name(&list, std::to_string(k))->data2; }
};

TEST_F(Anchors, FollowDeletionsAndInsertions)
{
    entry(1, 12, 0);
    entry(2, 20, 0);
    entry(3, 5, 0);
    entry(4, -1, 0);  // an entry that names no line
    entry(5, 20, 1);  // another file's entry
    upd_mesg_info_inside(list, 0, 12, -1);
    EXPECT_EQ(line(1), 12);  // stays on the line that takes the deleted one's place
    EXPECT_EQ(line(2), 19);
    EXPECT_EQ(line(3), 5);
    EXPECT_EQ(line(4), -1);
    EXPECT_EQ(line(5), 20);
    upd_mesg_info_inside(list, 0, 12, 1);
    upd_mesg_info_inside(list, 0, 12, 1);
    EXPECT_EQ(line(1), 14);
    EXPECT_EQ(line(2), 21);
    EXPECT_EQ(line(3), 5);
    EXPECT_EQ(line(4), -1);
    EXPECT_EQ(line(5), 20);
}

}  // namespace
