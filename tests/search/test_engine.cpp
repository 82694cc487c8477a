// The search engine's core: pattern compiling in the three modes, the line matcher
// forwards and backwards (character starts only, matches at the last character, the
// position rules), the search history in paste buffer 27, the search request with its
// options and the prompt dialogue, the column request and the failure messages.
#include "search/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "command/pastebuf.h"
#include "files/edinf.h"
#include "screen/keydef.h"
#include "search/regex.h"
#include "support/capture.h"
#include "support/harness.h"
#include "support/sjis_samples.h"

namespace {

// Captures what errmsg writes (0x0C shown as '"', a line feed after each message).
using capture::Msg;

// Puts back the search state and the pattern mode around each test.
class Engine : public ::testing::Test {
protected:
    void SetUp() override { harness::fresh_state(); }
    void TearDown() override { harness::fresh_state(); }
};

std::string compiled(int flag, const std::string &text, int *mode = nullptr, int delim = 0)
{
    std::string buf;
    int m = -1;
    const char *p = set_serstr(flag, text, buf, m, delim);
    if (mode != nullptr)
        *mode = m;
    return p == nullptr ? "<illegal>" : std::string(p);
}

TEST_F(Engine, CompilePlainAndWildcard)
{
    struct {
        int flag;
        std::string text, want;
        int mode;
    } cases[] = {
        {0, "abc", "abc", SRCH_PLAIN},
        {0, "a*b?c", "\x02" "a\x02" "b\x01" "c\x02", SRCH_WILD},   // wrapped to match anywhere
        {1, "a*b?c", "a\x02" "b\x01" "c", SRCH_WILD},               // anchored: not wrapped
        {0, "**", "\x02\x02\x02\x02", SRCH_WILD},                   // runs are not collapsed
        {0, "a\\*b\\?", "a*b?", SRCH_PLAIN},                        // escaped: literal, no wildcard
        {0, "a\\\\b", "a\\b", SRCH_PLAIN},
        {0, "a\\", "a\\", SRCH_PLAIN},                              // a backslash at the end stays
        {0, "\\" A_HIRA, "\\" A_HIRA, SRCH_PLAIN},                  // before a double-byte character too
        {0, KATA_SO "*", "\x02" KATA_SO "\x02\x02", SRCH_WILD},     // a trail byte '\' escapes nothing
        {0, "", "", SRCH_PLAIN},
    };
    for (const auto &c : cases) {
        int mode = -1;
        EXPECT_EQ(compiled(c.flag, c.text, &mode), c.want) << c.text;
        EXPECT_EQ(mode, c.mode) << c.text;
    }
    EXPECT_EQ(compiled(0, "ab/cd", nullptr, '/'), "ab");
}

TEST_F(Engine, CompileRegex)
{
    Regexp = 1;
    int mode = -1;
    EXPECT_EQ(compiled(0, "ab", &mode), "ab");
    EXPECT_EQ(mode, SRCH_REGEX);
    EXPECT_EQ(compiled(0, "a(b"), "<illegal>");
    EXPECT_EQ(compiled(0, "*a"), "<illegal>");
}

struct FindCase {
    int regexp;
    std::string pat;
    int dir;
    std::string line;
    int pos;
    long start, end;  // -1: no match / end not checked
};

void run(const std::vector<FindCase> &cases)
{
    for (const FindCase &c : cases) {
        Regexp = c.regexp;
        std::string buf;
        int mode = 0;
        const char *pat = set_serstr(0, c.pat, buf, mode, 0);
        ASSERT_NE(pat, nullptr) << c.pat;
        const char *end = nullptr;
        const char *m = strcheck(mode, c.dir, pat, c.line, c.pos, &end);
        const long got = m == nullptr ? -1 : m - c.line.data();
        EXPECT_EQ(got, c.start) << c.pat << (c.dir ? " back" : " fwd") << " in [" << c.line << "] from " << c.pos;
        if (m != nullptr && c.end >= 0) {
            EXPECT_EQ(end - c.line.data(), c.end) << c.pat << " in [" << c.line << "]";
        }
    }
}

TEST_F(Engine, PlainSearch)
{
    run({
        {0, "abc", 0, "xxabcabc", SRCH_NOPOS, 2, 4},
        {0, "abc", 0, "xxabcabc", 2, 2, 4},                 // forwards a match may begin at the position
        {0, "abc", 0, "xxabcabc", 3, 5, 7},
        {0, "abc", 0, "xxabcabc", 8, -1, -1},
        {0, "abc", 1, "xxabcabc", SRCH_NOPOS, 5, -1},
        {0, "abc", 1, "xxabcabc", 5, 2, -1},                // backwards it must begin before it
        {0, "abc", 1, "xxabcabc", 2, -1, -1},
        {0, "c", 1, "abc", SRCH_NOPOS, 2, -1},              // the last character
        {0, "abc", 1, "abc", 0, -1, -1},
        {0, "\\\\a", 0, KATA_SO "a", SRCH_NOPOS, -1, -1},   // never on a trail byte
        {0, "\\\\a", 1, KATA_SO "a", SRCH_NOPOS, -1, -1},
        {0, "\\\\a", 0, KATA_SO "a\\a", SRCH_NOPOS, 3, 4},
        {0, "\\\\a", 1, "\\a" KATA_SO "a", SRCH_NOPOS, 0, -1},
        {0, "@", 0, "x" KATA_XA "@", SRCH_NOPOS, 3, 3},
        {0, "@", 1, "@" KATA_XA, SRCH_NOPOS, 0, -1},
        {0, "b", 0, A_HIRA "b", 1, 2, 2},                   // a position on a trail byte moves on
        {0, A_HIRA, 0, "x" A_HIRA, SRCH_NOPOS, 1, 2},
        {0, "a\\*b", 0, "ab xa*b", SRCH_NOPOS, 4, 6},
        {0, "", 0, "abc", SRCH_NOPOS, -1, -1},
    });
}

TEST_F(Engine, WildcardSearch)
{
    run({
        {0, "a*c", 0, "xxabbcx", SRCH_NOPOS, 2, 5},
        {0, "a?c", 0, "abc", SRCH_NOPOS, 0, 2},
        {0, "a*c", 0, "abcabc", 3, 3, 5},
        {0, "a*", 1, "xxa", SRCH_NOPOS, 2, -1},             // backwards: a match at the last character
        {0, "a*", 1, "axa", 2, 0, -1},
        {0, "a*", 1, "axa", 0, -1, -1},
        {0, "\\\\a*", 0, KATA_SO "a", SRCH_NOPOS, -1, -1},  // never on a trail byte
        {0, "?b", 0, A_HIRA "b", SRCH_NOPOS, -1, -1},       // '?' is one byte
        {0, "??b", 0, A_HIRA "b", SRCH_NOPOS, 0, 2},
    });
}

TEST_F(Engine, RegexSearch)
{
    run({
        {1, "b+", 0, "abbbc", SRCH_NOPOS, 1, 3},
        {1, "b+", 0, "abbbcb", 4, 5, 5},
        {1, "a", 1, "xxa", SRCH_NOPOS, 2, 2},               // backwards: a match at the last character
        {1, "[0-9]+", 1, "a1b22", SRCH_NOPOS, 4, 4},
        {1, "a", 1, "abc", 0, -1, -1},                      // from the very start: nothing
        {1, "\\\\", 0, KATA_SO "\\", SRCH_NOPOS, 2, 2},
    });
}

TEST_F(Engine, DisplayColumnToOffset)
{
    EXPECT_EQ(redpos("\t\x07\x07" "a", 3), 1);
    EXPECT_EQ(redpos("\t\x07\x07" "a", 0), 0);
    EXPECT_EQ(redpos("x\x08" A_HIRA, 2), 1);
    EXPECT_EQ(redpos("abc", 5), 5);
}

TEST_F(Engine, HistoryInBuffer27)
{
    std::string t = "junk";
    EXPECT_EQ(findstr_mng(3, t), -1);  // empty: nothing to read
    EXPECT_EQ(findstr_mng(2, t), -1);
    EXPECT_EQ(findstr_mng(1, t), -1);
    for (const char *s : {"one", "two", "three"}) {
        t = s;
        ASSERT_EQ(findstr_mng(0, t), 0);
    }
    EXPECT_EQ(Buf_cnt[BUF_SERHIST], 3);
    std::string r;
    ASSERT_EQ(get_buff(BUF_SERHIST, r, 2, 1), 0);
    EXPECT_EQ(r, "one");

    EXPECT_EQ(findstr_mng(3, t), 0);
    EXPECT_EQ(t, "three");
    EXPECT_EQ(findstr_mng(1, t), -1);  // past the newest
    EXPECT_EQ(findstr_mng(2, t), 0);
    EXPECT_EQ(t, "two");
    EXPECT_EQ(findstr_mng(2, t), 0);
    EXPECT_EQ(t, "one");
    EXPECT_EQ(findstr_mng(2, t), -1);  // past the oldest: the current entry stays
    EXPECT_EQ(findstr_mng(3, t), 0);
    EXPECT_EQ(t, "one");
    EXPECT_EQ(findstr_mng(1, t), 0);
    EXPECT_EQ(t, "two");
    EXPECT_EQ(findstr_mng(4, t), 0);
    EXPECT_EQ(findstr_mng(3, t), 0);
    EXPECT_EQ(t, "three");
    // A repeat of the newest entry is not added again; it becomes current.
    EXPECT_EQ(findstr_mng(2, t), 0);
    t = "three";
    EXPECT_EQ(findstr_mng(0, t), 0);
    EXPECT_EQ(Buf_cnt[BUF_SERHIST], 3);
    EXPECT_EQ(findstr_mng(3, t), 0);
    EXPECT_EQ(t, "three");
    t = "two";
    EXPECT_EQ(findstr_mng(0, t), 0);
    EXPECT_EQ(Buf_cnt[BUF_SERHIST], 4);
}

TEST_F(Engine, PromptTextAndHistory)
{
    std::string t = "";
    EXPECT_EQ(find_req_text(t, ""), -1);  // nothing typed and no history
    t = "abc";
    EXPECT_EQ(find_req_text(t, ""), 0);
    EXPECT_EQ(Buf_cnt[BUF_SERHIST], 1);
    t = "abc";
    EXPECT_EQ(find_req_text(t, "abc"), 0);  // a recalled entry taken unchanged
    EXPECT_EQ(Buf_cnt[BUF_SERHIST], 1);
    t = "abd";
    EXPECT_EQ(find_req_text(t, "abc"), 0);  // edited after recalling
    EXPECT_EQ(Buf_cnt[BUF_SERHIST], 2);
    t.clear();
    EXPECT_EQ(find_req_text(t, ""), 0);     // empty: the current entry again
    EXPECT_EQ(t, "abd");
    EXPECT_EQ(Buf_cnt[BUF_SERHIST], 2);
}

struct ReqCase {
    int regexp;
    std::string req;
    int rc;
    std::string pat;
    int line1, line2;
    std::string colm;
};

TEST_F(Engine, RequestOptions)
{
    const std::vector<ReqCase> cases = {
        {0, "abc", 0, "abc", 1, FIND_LINE_MAX, ""},
        {0, "abc/5", 0, "abc", 5, FIND_LINE_MAX, ""},
        {0, "abc/3,8", 0, "abc", 3, 8, ""},
        {0, "abc/5,5", 0, "abc", 5, 5, ""},
        {0, "abc/5,3", -1, "", 0, 0, ""},
        {0, "abc/0", -1, "", 0, 0, ""},
        {0, "abc/0,3", -1, "", 0, 0, ""},
        {0, "abc/5,", -1, "", 0, 0, ""},
        {0, "abc/x", -1, "", 0, 0, ""},
        {0, "abc/ :>", 0, "abc", 1, FIND_LINE_MAX, ":>"},
        {0, "abc/2   5", 0, "abc", 2, FIND_LINE_MAX, "5"},
        {0, "abc/ :/x/2", 0, "abc", 1, FIND_LINE_MAX, ":/x/2"},
        {0, "abc/ x", -1, "", 0, 0, ""},
        {0, "abc/ :zz", -1, "", 0, 0, ""},
        {0, "abc/ 0", -1, "", 0, 0, ""},
        {0, "abc/ 1568", -1, "", 0, 0, ""},
        {0, "abc/ 5x", -1, "", 0, 0, ""},
        {0, "abc def", 0, "abc def", 1, FIND_LINE_MAX, ""},  // no '/': all of it is the pattern
        {0, "/x", 0, "/x", 1, FIND_LINE_MAX, ""},           // the first character is never the delimiter
        {0, "a\\/b/2", 0, "a/b", 2, FIND_LINE_MAX, ""},
        {0, "a\\*b\\c", 0, "a\\*bc", 1, FIND_LINE_MAX, ""}, // only the wildcard escapes reach the compiler
        {1, "a\\/b/2", 0, "a\\/b", 2, FIND_LINE_MAX, ""},   // regular expressions: no decoding
    };
    for (const ReqCase &c : cases) {
        Regexp = c.regexp;
        Find_str = "old";
        Find_line1 = 7;
        Find_line2 = 9;
        Find_colm = "old";
        Dir_flag = 0;
        EXPECT_EQ(set_find_req(c.req, 1), c.rc) << c.req;
        if (c.rc == 0) {
            EXPECT_EQ(Find_str, c.pat) << c.req;
            EXPECT_EQ(Find_line1, c.line1) << c.req;
            EXPECT_EQ(Find_line2, c.line2) << c.req;
            EXPECT_EQ(Find_colm, c.colm) << c.req;
            EXPECT_EQ(Dir_flag, 1) << c.req;
        } else {  // a refused request changes nothing
            EXPECT_EQ(Find_str, "old") << c.req;
            EXPECT_EQ(Find_line1, 7) << c.req;
            EXPECT_EQ(Dir_flag, 0) << c.req;
        }
    }
}

TEST_F(Engine, AllFilesOptionNeedsTwoFiles)
{
    ASSERT_EQ(add_edinf("/tmp/one.txt", 0, 1, 0), 0);
    EXPECT_EQ(set_find_req("abc/A", 0), 0);
    EXPECT_EQ(Find_all, FIND_ALL_OFF);  // one file: ignored
    ASSERT_EQ(add_edinf("/tmp/two.txt", 0, 1, 0), 1);
    EXPECT_EQ(set_find_req("abc/A10,20", 0), 0);
    EXPECT_EQ(Find_all, FIND_ALL_ARMED);
    EXPECT_EQ(Find_line1, 10);
    EXPECT_EQ(set_find_req("abc", 0), 0);  // the next request without A clears it
    EXPECT_EQ(Find_all, FIND_ALL_OFF);
    drop_edinf(1);
    EXPECT_EQ(set_find_req("abc/A", 0), 0);
    EXPECT_EQ(Find_all, FIND_ALL_OFF);
}

// A scripted prompt: each step is what getstr returns and the text it leaves.
struct Step {
    int rc;
    std::string text;
};

struct Script {
    explicit Script(std::vector<Step> s) : steps(std::move(s)) {}
    std::vector<Step> steps;
    std::size_t next = 0;
    std::vector<std::string> seen;  // prompt and starting text of every call

    Find_getstr fn()
    {
        return [this](int dir, std::string &buf) {
            seen.push_back(std::string(find_prompt(dir)) + buf);
            if (next >= steps.size())
                return -6;
            const Step &s = steps[next++];
            buf = s.text;
            return s.rc;
        };
    }
};

TEST_F(Engine, PromptDialogue)
{
    Script typed{{{0, "abc"}}};
    EXPECT_EQ(find_request(0, typed.fn()), 0);
    EXPECT_EQ(Find_str, "abc");
    EXPECT_EQ(typed.seen, std::vector<std::string>{"search(>): "});

    // The other search key switches the direction and the prompt.
    Script sw{{{FIND_BAK, "xy"}, {FIND_FWD, "xy"}, {FIND_BAK, "xy"}, {0, "xyz"}}};
    EXPECT_EQ(find_request(0, sw.fn()), 0);
    EXPECT_EQ(Dir_flag, 1);
    EXPECT_EQ(sw.seen, (std::vector<std::string>{"search(>): ", "search(<): xy", "search(>): xy", "search(<): xy"}));

    // CSR_UP shows the current entry, then older ones; CSR_DOWN newer ones.
    Script hist{{{CSR_UP, ""}, {CSR_UP, "q"}, {CSR_UP, "abc"}, {CSR_DOWN, "abc"}, {0, "xyz"}}};
    EXPECT_EQ(find_request(1, hist.fn()), 0);
    EXPECT_EQ(hist.seen, (std::vector<std::string>{"search(<): ", "search(<): xyz", "search(<): abc",
                                                   "search(<): abc", "search(<): xyz"}));
    EXPECT_EQ(Buf_cnt[BUF_SERHIST], 2);  // the recalled entry taken unchanged is not added again

    // An empty request repeats the current entry; a bad range asks again.
    Script again{{{0, ""}}};
    EXPECT_EQ(find_request(0, again.fn()), 0);
    EXPECT_EQ(Find_str, "xyz");
    Script bad{{{0, "abc/5,3"}, {0, "abc/5"}}};
    EXPECT_EQ(find_request(0, bad.fn()), 0);
    EXPECT_EQ(bad.seen.size(), 2u);
    EXPECT_EQ(Find_line1, 5);

    // Cancelling leaves the last request as it was.
    Script cancel{{{-6, ""}}};
    EXPECT_EQ(find_request(0, cancel.fn()), -6);
    EXPECT_EQ(Find_str, "abc");
    EXPECT_EQ(Find_line1, 5);
}

TEST_F(Engine, EmptyPromptWithoutHistory)
{
    Script s{{{0, ""}}};
    EXPECT_EQ(find_request(0, s.fn()), -1);
    EXPECT_EQ(Find_set, 0);
}

TEST_F(Engine, ColumnRequest)
{
    Find_colm = "";
    EXPECT_EQ(find_colm_pos("abc def", 4), 4);
    Find_colm = ":>";
    EXPECT_EQ(find_colm_pos("abc def", 4), 6);
    Find_colm = ":$-1";
    EXPECT_EQ(find_colm_pos("abc def", 0), 5);
    Find_colm = "3";
    EXPECT_EQ(find_colm_pos("\t\x07\x07" "abc", 0), 2);
    Find_colm = ":<..";
    Msg m;
    EXPECT_EQ(find_colm_pos("abc def", 4), 4);  // failed: the cursor stays on the match
    EXPECT_EQ(m.get(), "no word \n");
}

TEST_F(Engine, FailureMessages)
{
    struct {
        std::string pat;
        int rc;
        std::string want;
    } cases[] = {
        {"abc", FIND_NOTFOUND, "\"abc\": not found \n"},
        {"", FIND_NOTFOUND, "not found \n"},
        {"abc", FIND_INTR, "Interrupt\n"},
        {"abc", FIND_ILLEGAL, ""},
        {"abc", FIND_NOBRA, ""},
    };
    for (const auto &c : cases) {
        Find_str = c.pat;
        Msg m;
        find_report(c.rc);
        EXPECT_EQ(m.get(), c.want) << c.rc;
    }
}

} // namespace
