// File-system queries: absolute paths, file identity, kinds and times.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/fs.h"

namespace {

// Nothing creates /a or x, so the expected results follow from the text of the path: "/a//b/./c/"
// loses the doubled slash, the dot and the final slash, and ".." at the root stays there.
TEST(HostFs, FullPathNormalises)
{
    std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char *in;
        std::string out;
    } cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a//b/./c/", "/a/b/c"},
        {"/..", "/"},
        {"/", "/"},
        {"x.txt", cwd + "/x.txt"},
        {"./x/../y", cwd + "/y"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(full_path(c.in), c.out) << c.in;
}

TEST(HostFs, IdentityKindAndTime)
{
    char tmpl[] = "/tmp/mivo-fs-XXXXXX";
    // mkdtemp writes the name it made over the X's, so the buffer has to be a writable array and
    // is copied to d only afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string d = tmpl;
    std::string a = d + "/a", b = d + "/b", s = d + "/s";
    // Each unnamed stream closes at the end of its statement, so the file is complete before the
    // next step. Both hold the same byte, so equal content cannot pass for identity.
    std::ofstream(a) << "x";
    std::ofstream(b) << "x";
    ASSERT_EQ(symlink(a.c_str(), s.c_str()), 0);

    EXPECT_EQ(same_file(a, d + "/./a"), 1);
    EXPECT_EQ(same_file(a, s), 1);        // same inode through the link
    EXPECT_EQ(same_file(a, b), 0);
    EXPECT_EQ(same_file(a, d + "/A"), 0);  // names compare case-sensitively
    EXPECT_EQ(same_file(d + "/n1", d + "/n2"), 0);
    // With no inode to compare, the normalised names decide: d/x/../n1 becomes d/n1, although x
    // does not exist either.
    EXPECT_EQ(same_file(d + "/n1", d + "/x/../n1"), 1);  // neither exists

    EXPECT_EQ(path_kind(a), FS_FILE);
    EXPECT_EQ(path_kind(d), FS_DIR);
    EXPECT_EQ(path_kind(d + "/none"), FS_NONE);
    EXPECT_EQ(path_kind(""), FS_NONE);

    struct stat st {};
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(file_mtime(a), static_cast<std::int64_t>(st.st_mtime));
    EXPECT_EQ(file_mtime(d + "/none"), -1);

    std::filesystem::remove_all(d);
}

TEST(HostFs, ExePathIsThisProgram)
{
    std::string p = exe_path("ignored");
    EXPECT_EQ(p, std::filesystem::canonical("/proc/self/exe").string());
}

// The user's configuration directory: XDG_CONFIG_HOME when absolute, else
// HOME/.config (a relative XDG_CONFIG_HOME is ignored), else none.
TEST(HostFs, UserConfigDirFollowsTheXdgRule)
{
    // An empty variable counts like an unset one, and a HOME ending in a slash gives no double
    // slash before .config.
    struct Case {
        const char *xdg;   // null: unset
        const char *home;  // null: unset
        std::string dir;
    } cases[] = {
        {"/x/conf", "/home/u", "/x/conf"},
        {"/x/conf", nullptr, "/x/conf"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"", "/home/u/", "/home/u/.config"},
        {"conf", "/home/u", "/home/u/.config"},
        {nullptr, nullptr, ""},
        {"", "", ""},
    };
    // Copies the value, since a later setenv may invalidate getenv's pointer; nullopt keeps unset
    // apart from empty.
    auto saved = [](const char *name) {
        const char *v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    std::optional<std::string> xdg = saved("XDG_CONFIG_HOME"), home = saved("HOME");
    auto put = [](const char *name, const char *v) { v ? setenv(name, v, 1) : unsetenv(name); };
    // Both variables are written every round, so no case inherits a value from the one before.
    for (const Case &c : cases) {
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(user_config_dir(), c.dir) << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
    put("XDG_CONFIG_HOME", xdg ? xdg->c_str() : nullptr);
    put("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
