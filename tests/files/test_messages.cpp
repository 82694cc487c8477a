// Messages before the screen opens: one line each on the standard error stream,
// with the closing quote bytes shown as '"' and no raw control byte.
#include <gtest/gtest.h>

#include <clocale>

#include "host/charset.h"
#include "screen/message.h"

namespace {

TEST(Messages, StreamFormOfMessages)
{
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"\"a.txt\f: not found ", "\"a.txt\": not found "},
        {"1: \"abc\v: error code found ", "1: \"abc\": error code found "},
        {"\"x\r\r\f", "\"x^M^M\""},
        {"\"\x82\xa0\f", "\"\xe3\x81\x82\""},
    };
    term_force_utf8(1);
    for (const Case &c : cases)
        EXPECT_EQ(stream_msg(c.text), c.shown) << c.shown;
    term_force_utf8(-1);
}

TEST(Messages, ErrmsgWritesOneLineToStandardError)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(errmsg("\"f\f: same editting file "), 1);
    EXPECT_EQ(message(1, ""), 0);  // an empty text shows nothing
    EXPECT_EQ(message(5, "note"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\"f\": same editting file \nnote\n");
}

TEST(Messages, FormatsAsPrintfDoes)
{
    EXPECT_EQ(msgf("%d: invalid tab length ", 17), "17: invalid tab length ");
    EXPECT_EQ(msgf("\"%.3s\f", "abcdef"), "\"abc\f");
    EXPECT_EQ(msgf("%s", std::string(5000, 'z').c_str()).size(), 5000u);
}

}  // namespace
