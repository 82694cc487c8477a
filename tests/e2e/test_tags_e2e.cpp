// Tags through a real terminal (tmux): a tags file made by ctags for a small
// project of two C files, a jump with /name/g into the other file onto the
// definition, and back with ba to where the jump started.
#include "support/tmux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using e2e::Tmux;

class TagsE2e : public e2e::TmuxTest {};

// The cursor of the session as "row column" (0-based).
std::string cursor(Tmux &t)
{
    std::string out;
    t.tmux({"display-message", "-p", "#{cursor_y} #{cursor_x}"}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST_F(TagsE2e, JumpIntoTheOtherFileAndBack)
{
    if (std::system("command -v ctags >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ctags is not installed";
    write("main.c", "#include \"util.h\"\n"
                    "\n"
                    "int main(void)\n"
                    "{\n"
                    "    int n = count_words(\"a b c\");\n"
                    "    return n == 3 ? 0 : 1;\n"
                    "}\n");
    write("util.c", "#include <ctype.h>\n"
                    "\n"
                    "static int is_gap(int c)\n"
                    "{\n"
                    "    return isspace(c);\n"
                    "}\n"
                    "\n"
                    "int count_words(const char *s)\n"
                    "{\n"
                    "    int n = 0;\n"
                    "    for (; *s; s++)\n"
                    "        if (!is_gap(*s) && (s[1] == 0 || is_gap(s[1])))\n"
                    "            n++;\n"
                    "    return n;\n"
                    "}\n");
    Tmux t;
    ASSERT_EQ(t.start_shell(dir.string()), 0);
    // ctags' cross reference: name, kind, line, file; the tag file wants name;file;line.
    ASSERT_EQ(t.shell_type("ctags -x --c-kinds=f main.c util.c | awk '{print $1 \";\" $4 \";\" $3}' > tags"), 0);
    ASSERT_EQ(t.shell_run({MIVO_BIN, "-T", "tags", "main.c", "util.c"}), 0);
    ASSERT_TRUE(t.wait_row(23, "\"main.c\" 8 lines")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"Down", "Down", "Down", "Down", "Right", "Right"}), 0);
    ASSERT_TRUE(t.wait_until([&](const std::string &) { return cursor(t) == "4 9"; }, "cursor on line 5"));

    ASSERT_TRUE(t.command("/count/g"));
    ASSERT_TRUE(t.wait_row(23, "\"util.c\" 16 lines")) << t.last_screen();
    EXPECT_EQ(t.rows().at(7), "     8:int count_words(const char *s)");
    ASSERT_TRUE(t.wait_until([&](const std::string &) { return cursor(t) == "7 11"; }, "cursor on count_words"))
        << cursor(t);

    ASSERT_TRUE(t.command("ba"));
    ASSERT_TRUE(t.wait_row(23, "\"main.c\" 8 lines")) << t.last_screen();
    ASSERT_TRUE(t.wait_until([&](const std::string &) { return cursor(t) == "4 9"; }, "cursor back where it was"))
        << cursor(t);

    ASSERT_TRUE(t.command("/is_g*/g"));
    ASSERT_TRUE(t.wait_row(23, "\"util.c\" 16 lines")) << t.last_screen();
    ASSERT_TRUE(t.wait_until([&](const std::string &) { return cursor(t) == "2 18"; }, "cursor on is_gap"))
        << cursor(t);
    ASSERT_TRUE(t.command("Q"));
    ASSERT_TRUE(t.wait_for(std::string(Tmux::Prompt))) << t.last_screen();
}

}  // namespace
