// Error and difference lists: the entry list and how it follows the text.
#include "lists/errlist.h"

Name_info Mesg_info{};

void upd_mesg_info_inside(Name_info &list, int fno, int line, int change)
{
    for (Name_info *p = &list; p != nullptr; p = p->next) {
        if (p->name == nullptr || p->data3 != fno || p->data2 < 0)
            continue;
        // An entry on a deleted line stays on the line that takes its place.
        if (change == -1 && p->data2 == line)
            p->data2++;
        if (p->data2 >= line)
            p->data2 += change;
    }
}
