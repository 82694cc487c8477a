// Error and difference listings: the input is a listing, read as an error listing
// (with the shipped error definition, or with the format that comes before a NUL
// in the input) from a file and from the clipboard's lines, and as a difference
// listing, for a small file. Each list is walked to its end and back: every step
// must reach an entry of the list that has a line, or report that there is none;
// the entries must stay on lines of 1 or more when lines are deleted and inserted.
#include <cstring>
#include <string>

#include "command/pastebuf.h"
#include "files/config.h"
#include "files/edinf.h"
#include "lists/errlist.h"
#include "support/fuzz.h"

namespace {

// The file the listing is about.
constexpr std::string_view Text = "int main(void)\n{\n\tint x = y;\n\treturn z;\n}\n";

// Checks the fields of a matched line: each empty or a part of the line.
void check_fields(std::string_view line, std::string_view format)
{
    Err_fields f;
    err_match(format, line, f);
    for (std::string_view v : {f.e, f.f, f.l, f.c, f.m})
        if (!v.empty() && (v.data() < line.data() || v.data() + v.size() > line.data() + line.size()))
            fuzz::fail("a field lies outside its line");
}

// Walks the list read by a step that gave rc: forward to the end, then back.
void walk(int rc, const Err_msg &msg)
{
    if (rc < 0) {
        if (msg.text.empty())
            fuzz::fail("a failed read without a message");
        return;
    }
    if (Err_list.kind == 0 || Err_list.count < 1)
        fuzz::fail("a list read without entries");
    for (int dir : {STEP_NEXT, STEP_PREV}) {
        Err_msg m;
        for (int n = 0; n <= Err_list.count + 1; ++n) {
            int r = n == 0 && dir == STEP_NEXT ? rc : seterr(0, dir, "a.c", {}, {}, m);
            if (r == 0)
                break;
            if (r < 0)
                return;  // a buffer refused a line: the message says so
            if (Err_list.current < 1 || Err_list.current > Err_list.count)
                fuzz::fail("entry %d reached of %d", Err_list.current, Err_list.count);
            if (Err_list.kind == LIST_DIF && Buf_cnt[BUF_DIFF] < 1)
                fuzz::fail("a difference without its lines");
            if (n > Err_list.count)
                fuzz::fail("the walk does not end");
        }
    }
    upd_mesg_info_inside(Mesg_info, Edit_no, 2, -1);
    upd_mesg_info_inside(Mesg_info, Edit_no, 1, 1);
    upd_mesg_info_inside(Mesg_info, Edit_no, 1, -1);
    for (const Name_info *p = &Mesg_info; p != nullptr; p = p->next)
        if (p->name != nullptr && p->data2 != -1 && p->data2 < 1)
            fuzz::fail("an entry moved to line %d", p->data2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::reset_run();
    std::string_view in = fuzz::text(data, size);
    auto parts = fuzz::split(in, '\0', 2);
    std::string_view listing = parts.size() == 2 ? parts[1] : in;
    ErrorDef.format = parts.size() == 2 ? std::string(parts[0].substr(0, 255)) : "%f:%l:%c: %e: %m";
    ErrorDef.error = "error";
    ErrorDef.warning = "warning";
    ErrorDef.option = size % 2;
    fuzz::write_file("a.c", Text);
    fuzz::write_file("listing", listing);
    if (fuzz::load_file(fuzz::scratch() + "/a.c", CODE_SJIS) != 0)
        fuzz::fail("the file of the listing cannot be read");
    std::string path = fuzz::scratch() + "/listing";
    for (std::size_t i = 0, e; i < listing.size(); i = e + 1) {
        e = std::min(listing.find('\n', i), listing.size());
        check_fields(listing.substr(i, e - i), ErrorDef.format);
    }
    Err_msg msg;
    walk(seterr(LIST_ERR, STEP_NEXT, "a.c", path, {}, msg), msg);
    walk(seterr(LIST_DIF, STEP_NEXT, "a.c", path, {}, msg), msg);
    if (err_clip_store(listing) == 0)
        walk(seterr(LIST_ERR, STEP_NEXT, "a.c", {}, {}, msg), msg);
    return 0;
}
