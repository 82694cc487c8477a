// The program's command line: the input is the arguments after the program name,
// separated by NUL bytes, parsed into the file table in a directory that holds two
// text files and a folder. Every record made must name a file of the table once.
#include <string>
#include <vector>

#include "files/edinf.h"
#include "files/startup.h"
#include "support/fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::enter_scratch(argc, argv, false);  // the arguments are only looked up, never written
    fuzz::write_file("a.txt", "a\n");
    fuzz::write_file("b.txt", "b\n");
    fuzz::write_file("d/c.txt", "c\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::reset_run();
    std::vector<std::string> args{"mivo"};
    if (size > 0)
        for (std::string_view a : fuzz::split(fuzz::text(data, size), '\0'))
            args.emplace_back(a);
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int rc = get_args(static_cast<int>(args.size()), argv.data());
    if (File_cnt < 0 || File_cnt > EDINF_MAX)
        fuzz::fail("%d files in the table", File_cnt);
    for (int i = 0; i < File_cnt; ++i) {
        const Edinf_rec *r = edinf_at(i);
        if (r == nullptr || r->name == nullptr)
            fuzz::fail("file %d of %d has no record", i, File_cnt);
        if (find_edinf(r->name) != i)
            fuzz::fail("file %d is found as %d", i, find_edinf(r->name));
        if (r->tab_len < 1 || r->tab_len > 16)
            fuzz::fail("file %d has tab length %d", i, r->tab_len);
    }
    (void)rc;
    return 0;
}
