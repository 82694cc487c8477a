// The substitute through a real terminal (tmux): a Shift-JIS file with Japanese
// text and CR LF line ends, 1,$s with a Japanese pattern typed in UTF-8 and a
// replacement holding "\%", then w: the file must hold exactly the expected bytes;
// a second substitute undone by RETRIEVE and written gives those bytes again.
#include "support/fileio.h"
#include "support/sjis_samples.h"
#include "support/tmux.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using e2e::Tmux;

constexpr int Lines = 30;

const std::string Kanji = KAN JI;  // 漢字
const std::string Kana = A_HIRA I_HIRA;   // あい

// Line i: its number, Japanese text (漢字 on every line, twice on every third),
// half-width katakana and ASCII, CR LF.
std::string file_line(int i)
{
    char num[8];
    std::snprintf(num, sizeof num, "%02d ", i);
    std::string twice = i % 3 == 0 ? Kana + Kanji : "";
    return std::string(num) + Kanji + Kana + twice + " \xb1\xb2\xb3 abc\r\n";  // ｱｲｳ
}

// The text with every 漢字 replaced by open + 漢字 + close.
std::string bracketed(const std::string &text, const std::string &open, const std::string &close)
{
    std::string out;
    std::size_t at = 0;
    for (std::size_t p; (p = text.find(Kanji, at)) != std::string::npos; at = p + Kanji.size())
        out += text.substr(at, p - at) + open + Kanji + close;
    return out + text.substr(at);
}

using SubstE2e = e2e::TmuxTest;

TEST_F(SubstE2e, JapanesePatternAndMatchedTextWrittenByteForByte)
{
    std::string original;
    for (int i = 1; i <= Lines; ++i)
        original += file_line(i);
    write("j.txt", original);
    Tmux t;
    ASSERT_EQ(t.start_mivo({"j.txt"}, dir.string()), 0);
    ASSERT_TRUE(t.wait_row(23, "\"j.txt\" 31 lines")) << t.last_screen();
    EXPECT_EQ(t.rows().at(0), "     1:01 漢字あい ｱｲｳ abc");

    ASSERT_TRUE(t.command("1,$s /漢字/【\\%】/"));
    // The last changed line was below the screen: the view moves to it.
    ASSERT_TRUE(t.wait_for("    30:30 【漢字】あいあい【漢字】 ｱｲｳ abc")) << t.last_screen();
    ASSERT_TRUE(t.command("w"));
    ASSERT_TRUE(t.wait_row(23, "\"j.txt\" 31 lines written")) << t.last_screen();
    const std::string first = bracketed(original, "\x81\x79", "\x81\x7a");  // 【 】
    EXPECT_TRUE(read_file(dir / "j.txt") == first) << "the written file differs from the expected bytes";

    // A second substitute undone with RETRIEVE (Ctrl-r): the write gives the first result back.
    ASSERT_TRUE(t.command("1,$s /漢字/x/"));
    ASSERT_TRUE(t.wait_for("    30:30 【x】あいあい【x】 ｱｲｳ abc")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"C-r"}), 0);
    ASSERT_TRUE(t.wait_for("【漢字】あいあい【漢字】")) << t.last_screen();
    ASSERT_TRUE(t.command("w"));
    ASSERT_TRUE(t.wait_row(23, "\"j.txt\" 31 lines written")) << t.last_screen();
    EXPECT_TRUE(read_file(dir / "j.txt") == first) << "RETRIEVE did not give the first result back";

    ASSERT_TRUE(t.command("q"));
    ASSERT_TRUE(t.wait_exit()) << t.last_screen();
    EXPECT_EQ(t.exit_status(), 0);
}

}  // namespace
