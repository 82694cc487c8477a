// Tests of the name lists: hashing, search, holes, the adders and their append
// positions, deletion and the three sort orders.
#include "lists/names.h"

#include "store/mem.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace {

class NameList : public ::testing::Test {
protected:
    Name_info head{};
    Name_info other{};

    void SetUp() override
    {
        name_init(&head);
        name_init(&other);
    }
    void TearDown() override
    {
        del_allname2(&head);
        del_allname2(&other);
        freeMem(head.value);
        freeMem(other.value);
    }
};

// The live names in chain order, through the iteration.
std::vector<std::string> live(Name_info *h)
{
    std::vector<std::string> out;
    for (const char *n = get_name(h, 0); n != nullptr; n = get_name(h, 1))
        out.emplace_back(n);
    return out;
}

// Every record in chain order, holes shown as "-".
std::vector<std::string> chain(const Name_info *h)
{
    std::vector<std::string> out;
    for (; h != nullptr; h = h->next)
        out.emplace_back(h->name ? h->name : "-");
    return out;
}

using Names = std::vector<std::string>;

TEST(NameHash, FollowsTheWeightedSum)
{
    struct Case { const char *s; uint16_t want; const char *why; };
    const Case cases[] = {
        {"", 0, "empty"},
        {"a", 65, "lower case counts as upper: 'A' x 1"},
        {"Ab", 65 + 66 * 2, "weights 1, 2"},
        {"\x82\xa0", 0x82 + 0xa0 * 2, "double-byte: lead x 1 + trail x 2"},
        {"\x82 ", 0x82 + 0x20 * 2, "lenient rule: a lead byte and any byte form a pair"},
        {"\xb1", uint16_t(-79), "half-width katakana is a negative signed byte"},
        {"a\x82", uint16_t(65 - 126 * 2), "a lead byte at the end stands alone, signed"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(name_hash(c.s), c.want) << c.why;
    EXPECT_EQ(name_hash(static_cast<const char *>(nullptr)), 0);

    // The weight is k mod 256: the 256th character counts 0 times, the 257th once.
    const std::string x256(256, 'x');
    const uint16_t base = name_hash(x256);
    EXPECT_EQ(base, uint16_t(88 * (255 * 256 / 2)));
    EXPECT_EQ(name_hash(x256 + "x"), uint16_t(base + 88));
}

TEST(NameHash, FoldsCaseOnlyForAsciiLetters)
{
    EXPECT_EQ(name_hash("Mark-A"), name_hash("mark-a"));
    EXPECT_EQ(name_hash("0003-a"), name_hash("0003-A"));
    EXPECT_NE(name_hash("["), name_hash("{"));
    EXPECT_NE(name_hash("a"), name_hash("b"));
}

TEST_F(NameList, AddNameKeepsOneRecordPerNameAddListMakesTwo)
{
    EXPECT_EQ(add_name(&head, "file.c"), 0);
    EXPECT_EQ(add_name(&head, "file.c"), 0);
    EXPECT_EQ(live(&head), Names{"file.c"});
    EXPECT_EQ(add_list(&other, "file.c"), 0);
    EXPECT_EQ(add_list(&other, "file.c"), 0);
    EXPECT_EQ(live(&other), (Names{"file.c", "file.c"}));

    // With the check off the add_name family adds duplicates too.
    name_lst_dup_check = 0;
    EXPECT_EQ(add_name(&head, "file.c"), 0);
    EXPECT_EQ(live(&head), (Names{"file.c", "file.c"}));
}

TEST_F(NameList, DeletedRecordsBecomeHolesThatAddersFill)
{
    add_name(&head, "a");
    add_name(&head, "b");
    add_name(&head, "c");
    EXPECT_EQ(del_name(&head, "a"), 0);
    EXPECT_EQ(del_name(&head, "c"), 0);
    EXPECT_EQ(chain(&head), (Names{"-", "b", "-"}));
    EXPECT_EQ(live(&head), Names{"b"});
    EXPECT_EQ(ser_name(&head, "a"), nullptr);
    EXPECT_EQ(del_name(&head, "a"), -1);

    // The first hole is the head itself.
    add_name2_sdata(&head, "d", 7);
    EXPECT_EQ(chain(&head), (Names{"d", "b", "-"}));
    EXPECT_EQ(head.data2, 7);
    add_name(&head, "e");
    add_name(&head, "f");
    EXPECT_EQ(chain(&head), (Names{"d", "b", "e", "f"}));
    // A record made from a hole carries nothing of the deleted one.
    ASSERT_EQ(add_name2_sdata(&head, "g", 5), 0);
    ASSERT_EQ(del_name(&head, "g"), 0);
    ASSERT_EQ(add_name(&head, "h"), 0);
    EXPECT_EQ(ser_name(&head, "h")->data2, 0);
}

TEST_F(NameList, SearchTellsCaseApartDespiteEqualHashes)
{
    add_name2_sdata(&head, "0001-a", 10);
    add_name2_sdata(&head, "0001-A", 20);
    Name_info *lower = ser_name(&head, "0001-a");
    Name_info *upper = ser_name(&head, "0001-A");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(lower->hash, upper->hash);
    EXPECT_EQ(upper->data2, 20);
    EXPECT_EQ(g_nameData, 20);
    EXPECT_EQ(ser_name(&head, "0001-b"), nullptr);
    EXPECT_EQ(ser_name(&head, "0001-"), nullptr);
}

TEST_F(NameList, IterationGivesDataAndValues)
{
    add_list2(&head, "1", "first", 3, 9, 1);
    add_list2(&head, "2", "second", 0, 9, 0);
    add_list2(&head, "3", "third", -1, 4, 0);
    struct Want { const char *name, *value; int32_t data; };
    const Want want[] = {{"1", "first", 3}, {"2", "second", 9}, {"3", "third", 4}};
    const char *n = get_name(&head, 0);
    for (const Want &w : want) {
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n, w.name);
        EXPECT_STREQ(g_nameValue, w.value);
        EXPECT_EQ(g_nameData, w.data) << w.name;
        n = get_name(&head, 1);
    }
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(get_name(&head, 1), nullptr);
    EXPECT_STREQ(get_name_value(&head, "2"), "second");
    EXPECT_EQ(get_name_value(&head, "4"), nullptr);

    // An empty list iterates nothing; emptying a list ends its iteration.
    EXPECT_EQ(get_name(&other, 0), nullptr);
    EXPECT_STREQ(get_name(&head, 0), "1");
    del_allname2(&head);
    EXPECT_EQ(get_name(&head, 1), nullptr);
}

TEST_F(NameList, OwnedValuesAreCopiedOrTakenOver)
{
    std::string v = "text";
    ASSERT_EQ(add_name2(&head, "k", v), 0);
    v[0] = 'X';
    EXPECT_STREQ(get_name_value(&head, "k"), "text");
    // An existing name keeps its value.
    EXPECT_EQ(add_name2(&head, "k", "other"), 0);
    EXPECT_STREQ(get_name_value(&head, "k"), "text");

    char *file = setstr("main.c");
    ASSERT_EQ(add_list3(&other, "tag", file, 12, 1, 1), 0);
    EXPECT_EQ(other.value, file);

    EXPECT_EQ(del_name2(&head, "k"), 0);
    EXPECT_EQ(head.value, nullptr);
    EXPECT_EQ(head.name, nullptr);
}

TEST_F(NameList, AppendPositionsBelongToTheirOperationAndList)
{
    // Lists that no adder has seen yet: no append position is known for them.
    static Name_info one{}, two{};
    name_init(&one);
    name_init(&two);
    EXPECT_EQ(add_list2(&one, "x", "v", 0, 0, 0), -1);
    EXPECT_EQ(chain(&one), Names{"-"});
    EXPECT_EQ(add_list2(&one, "1", "v", 0, 0, 1), 0);
    for (const char *n : {"2", "3", "4"})
        EXPECT_EQ(add_list2(&one, n, "v", 0, 0, 0), 0);
    EXPECT_EQ(chain(&one), (Names{"1", "2", "3", "4"}));

    // Records appended by another adder meanwhile are kept; the append goes after them.
    add_list(&one, "5");
    EXPECT_EQ(add_list2(&one, "6", "v", 0, 0, 0), 0);
    EXPECT_EQ(chain(&one), (Names{"1", "2", "3", "4", "5", "6"}));

    // The position of add_list2 is not that of add_list3, and is not used on another list.
    char *v = setstr("v");
    EXPECT_EQ(add_list3(&one, "7", v, 0, 0, 0), -1);
    freeMem(v);
    EXPECT_EQ(add_list2(&two, "o", "v", 0, 0, 0), -1);
    EXPECT_EQ(chain(&two), Names{"-"});
    EXPECT_EQ(add_list2(&two, "o", "v", 0, 0, 1), 0);

    // Emptying the list leaves its head as the place to append.
    del_allname2(&two);
    freeMem(two.value);
    two.value = nullptr;
    EXPECT_EQ(add_list2(&two, "a", "v", 0, 0, 0), 0);
    EXPECT_EQ(add_list2(&two, "b", "v", 0, 0, 0), 0);
    EXPECT_EQ(chain(&two), (Names{"a", "b"}));
    EXPECT_EQ(chain(&one), (Names{"1", "2", "3", "4", "5", "6"}));
    for (Name_info *l : {&one, &two}) {
        del_allname2(l);
        freeMem(l->value);
        l->value = nullptr;
    }
}

TEST_F(NameList, LastDeletedData3SurvivesAFailedDelete)
{
    add_list2(&head, "t1", "f.c", 10, 31, 1);
    add_list2(&head, "t2", "f.c", 20, 32, 0);
    ASSERT_EQ(del_name(&head, "t2"), 0);
    EXPECT_EQ(sdata2_of_del_name(&head), 32);
    EXPECT_EQ(del_name(&head, "nope"), -1);
    EXPECT_EQ(sdata2_of_del_name(&head), 32);
    ASSERT_EQ(del_name2(&head, "t1"), 0);
    EXPECT_EQ(sdata2_of_del_name(&head), 31);
}

TEST_F(NameList, SortingByNameKeepsHolesInPlace)
{
    for (const char *n : {"delta", "Bravo", "x", "alpha", "charlie"})
        add_list2(&head, n, n, 0, 0, 1);
    del_name2(&head, "x");
    ASSERT_EQ(name_sort(&head), 0);
    EXPECT_EQ(chain(&head), (Names{"alpha", "Bravo", "-", "charlie", "delta"}));
    // Every content moved with its name.
    for (const Name_info *r = &head; r; r = r->next) {
        if (r->name) {
            EXPECT_STREQ(r->value, r->name);
            EXPECT_EQ(r->hash, name_hash(r->name));
        }
    }
    // A single live record stays as it is.
    add_list(&other, "only");
    name_sort(&other);
    EXPECT_EQ(chain(&other), Names{"only"});
}

TEST_F(NameList, SortingByNumberValue)
{
    name_sort_mode = 1;
    struct Item { const char *name; std::uintptr_t value; };
    const Item items[] = {{"c", 30}, {"b", 10}, {"a", 30}, {"d", 20}};
    for (const Item &it : items) {
        add_list(&head, it.name);
        for (Name_info *r = &head; r; r = r->next)
            if (r->name && std::string(r->name) == it.name)
                r->value = reinterpret_cast<char *>(it.value);
    }
    name_sort(&head);
    EXPECT_EQ(chain(&head), (Names{"b", "d", "a", "c"}));
    for (Name_info *r = &head; r; r = r->next)
        r->value = nullptr; // numbers, not owned strings
}

TEST_F(NameList, SortingTagsByFileThenLine)
{
    name_sort_mode = 2;
    struct Tag { const char *name, *file; int32_t line; };
    const Tag tags[] = {{"t1", "b.c", 30}, {"t2", "a.c", 50}, {"t3", "b.c", -5}, {"t4", "A.C", 7}, {"t5", "b.c", 12}};
    for (const Tag &t : tags)
        add_list3(&head, t.name, setstr(t.file), t.line, 0, 1);
    name_sort(&head);
    std::vector<std::string> order;
    for (const Name_info *r = &head; r; r = r->next)
        order.push_back(std::string(r->name) + "@" + r->value + ":" + std::to_string(r->data2));
    // a.c and A.C are the same file name to StrCmp, so their lines decide.
    EXPECT_EQ(order, (std::vector<std::string>{"t4@A.C:7", "t2@a.c:50", "t3@b.c:-5", "t5@b.c:12", "t1@b.c:30"}));
}

TEST_F(NameList, FileNameOrderPutsTheExtensionDotLowest)
{
    const Names names = {"ab-x.c", "ab.c", "Zeta.txt", "ab.h"};
    for (const std::string &n : names)
        add_list(&head, n);
    name_sort_mode = 2; // file-name order whatever the mode
    name_sort_fid(&head);
    EXPECT_EQ(chain(&head), (Names{"ab.c", "ab.h", "ab-x.c", "Zeta.txt"}));
    EXPECT_EQ(name_sort_mode, 2);

    // A listing of every file sorts by plain name order, and the flag is cleared.
    g_selectAllName = 1;
    name_sort_fid(&head);
    EXPECT_EQ(chain(&head), (Names{"ab-x.c", "ab.c", "ab.h", "Zeta.txt"}));
    EXPECT_EQ(g_selectAllName, 0);
}

TEST_F(NameList, WildcardSearchMatchesWholeNames)
{
    for (const char *n : {"0001-b", "abc", "0002-a", "ab", "axe"})
        add_name2_sdata(&head, n, 4);
    struct Case { const char *pattern, *want; };
    const Case cases[] = {
        {"a*", "abc"}, {"ab", "ab"}, {"ab  ", "ab"}, {"a?c", "abc"}, {"a?", "ab"},
        {"0002-*", "0002-a"}, {"*e", "axe"}, {"b*", nullptr}, {"abcd", nullptr}, {"*", nullptr},
    };
    for (const Case &c : cases) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", c.pattern);
        const Name_info *r = ser_name_amb(&head, buf);
        if (c.want == nullptr)
            EXPECT_EQ(r, nullptr) << c.pattern;
        else
            EXPECT_TRUE(r && std::string(r->name) == c.want) << c.pattern;
    }
    // The pattern is compiled in place; holes are never found.
    char buf[] = "a*";
    ser_name_amb(&head, buf);
    EXPECT_STREQ(buf, "a\x02");
    del_name(&head, "abc");
    char again[] = "a*";
    EXPECT_STREQ(ser_name_amb(&head, again)->name, "ab");
    EXPECT_EQ(g_nameData, 4);
}

} // namespace
