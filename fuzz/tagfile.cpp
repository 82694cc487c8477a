// Tag files: the input is a tag file, read as the first tag file of a run. Every
// tag kept must obey the rules of a tag line (a normalised name without ';', a
// file name the check accepts, a line 1 to 999999), and the list written back as
// the file is rewritten must read again without a fault into the same tags.
#include <string>
#include <vector>

#include "lists/tags.h"
#include "support/fuzz.h"

// Every tag of the list as its tag file line.
static std::vector<std::string> tag_lines()
{
    std::vector<std::string> out;
    for (const char *t = get_tagdata(1, 0); t != nullptr; t = get_tagdata(0, 0))
        out.emplace_back(t);
    return out;
}

// Checks the tags of the list against the rules of a tag line.
static void check_tags()
{
    for (const Name_info *r = &Tag_info; r != nullptr; r = r->next) {
        if (r->name == nullptr)
            continue;
        std::string name = r->name;
        std::string normal;
        if (name.empty() || name.size() >= TAG_NAME_MAX || edit_space(name, normal) < 0 || normal != name)
            fuzz::fail("tag name \"%s\" kept", name.c_str());
        if (r->value == nullptr || filepath_chk(r->value) < 0)
            fuzz::fail("tag \"%s\": file name \"%s\" kept", name.c_str(), r->value ? r->value : "(null)");
        if (r->data2 < 1 || r->data2 > TAG_LNO_MAX)
            fuzz::fail("tag \"%s\": line %d kept", name.c_str(), r->data2);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::reset_run();
    tags_reset();
    const std::string path = fuzz::scratch() + "/tags";
    int errors = 0, warnings = 0;
    if (read_taginfo(1, path, fuzz::text(data, size), errors, warnings) < 0) {
        tags_reset();
        return 0;
    }
    check_tags();
    std::vector<std::string> first = tag_lines();
    fuzz::write_file(path, "");
    if (replace_tagInf(path, 0) < 0)
        fuzz::fail("the tags could not be written");
    tags_reset();
    if (set_taginfo(1, path) != 0)
        fuzz::fail("the tags written back do not read again without a message");
    if (tag_lines() != first)
        fuzz::fail("the tags written back read as other tags");
    tags_reset();
    return 0;
}
