// Japanese file names through a real terminal in a UTF-8 locale: mivo started on
// a file with a Japanese name, a second file written under a Japanese name typed
// on the command line; on disk both carry the UTF-8 names a user sees in ls, and
// the L listing shows them readably.
#include "support/fileio.h"
#include "support/tmux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using e2e::Tmux;

const std::string Nihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt";  // 日本語.txt
const std::string Shinki = "\xe6\x96\xb0\xe8\xa6\x8f.txt";               // 新規.txt

class NamesE2e : public e2e::TmuxTest {};

TEST_F(NamesE2e, JapaneseNamesOnDiskAreTheUtf8NamesShown)
{
    write(Nihongo, "\x82\xa0\x82\xa2\n2\n");  // あい, 2
    Tmux t;
    ASSERT_EQ(t.start_mivo({Nihongo}, dir.string(), {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"}), 0);
    ASSERT_TRUE(t.wait_row(23, "\"" + Nihongo + "\" 3 lines")) << t.last_screen();
    EXPECT_EQ(t.rows().at(0), "     1:\xe3\x81\x82\xe3\x81\x84");

    ASSERT_EQ(t.send_keys({"F1"}), 0);
    ASSERT_TRUE(t.wait_row(23, "command:"));
    ASSERT_EQ(t.send_text("w " + Shinki), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_row(23, "\"" + Shinki + "\" 3 lines written")) << t.last_screen();

    // The directory holds exactly the two UTF-8 names, with the text in Shift-JIS.
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{Shinki, Nihongo}));
    EXPECT_EQ(read_file((dir / Shinki).string()), "\x82\xa0\x82\xa2\n2\n");

    // L lists both names as they are shown anywhere else.
    ASSERT_EQ(t.send_keys({"F1"}), 0);
    ASSERT_TRUE(t.wait_row(23, "command:"));
    ASSERT_EQ(t.send_text("L"), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_row(23, "page (p/n/No./q):")) << t.last_screen();
    EXPECT_EQ(t.rows().at(0), "       >  1 " + Shinki);
    EXPECT_EQ(t.rows().at(1), "          2 " + Nihongo);
    // Choosing the new one opens it under its name.
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_row(23, "\"" + Shinki + "\" 3 lines")) << t.last_screen();

    ASSERT_EQ(t.send_keys({"F1"}), 0);
    ASSERT_TRUE(t.wait_row(23, "command:"));
    ASSERT_EQ(t.send_text("Q"), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_status(), 0);
}

}  // namespace
