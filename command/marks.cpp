// Marks: set, look up, move with the text, remove.
#include "command/marks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lists/names.h"

Name_info Mark_info{};

void marks_reset()
{
    del_allname(&Mark_info);
    name_init(&Mark_info);
}

static std::string mark_name(int fno, int letter);
static std::string file_prefix(int fno);
static bool of_file(const Name_info &rec, const std::string &prefix);

int set_mark_id(Name_info &list, int fno, int letter, int line)
{
    if (letter < 'a' || letter > 'z')
        return -1;
    std::string name = mark_name(fno, letter);
    if (Name_info *rec = ser_name(&list, name)) {
        rec->data2 = line;
        return 0;
    }
    return add_name2_sdata(&list, name, line) < 0 ? -1 : 0;
}

int get_mark_id(Name_info &list, int fno, int letter, int &line)
{
    if (letter < 'a' || letter > 'z')
        return -1;
    const Name_info *rec = ser_name(&list, mark_name(fno, letter));
    if (rec == nullptr)
        return -1;
    line = rec->data2;
    return 0;
}

void upd_mark_inside(Name_info &list, int fno, int n, int d)
{
    if (list.name == nullptr && list.next == nullptr)
        return;  // no marks: nothing to move (the common case, once per edited line)
    std::string prefix = file_prefix(fno);
    if (d < 0)
        del_mark_outside(list, fno, n, n);
    for (Name_info *p = &list; p != nullptr; p = p->next)
        if (of_file(*p, prefix) && p->data2 >= n)
            p->data2 += d;
}

void del_mark_outside(Name_info &list, int fno, int first, int last)
{
    // One pass over the chain: a mark outside the range is passed over, not met again.
    std::string prefix = file_prefix(fno);
    for (Name_info *p = &list; p != nullptr; p = p->next) {
        if (of_file(*p, prefix) && p->data2 >= first && p->data2 <= last) {
            std::string name = p->name;  // del_name frees the record's own copy
            del_name(&list, name);
        }
    }
}

// ---- Helpers ----

// "%04d-%c": the key of a mark.
static std::string mark_name(int fno, int letter)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%c", fno, letter);
    return buf;
}

// "%04d-": what the keys of a file's marks begin with.
static std::string file_prefix(int fno)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-", fno);
    return buf;
}

// True when rec is a live mark of the file whose keys begin with prefix.
static bool of_file(const Name_info &rec, const std::string &prefix)
{
    return rec.name != nullptr && std::strncmp(rec.name, prefix.c_str(), prefix.size()) == 0;
}
