// Editing a file in the bench programs: the edit record made current, and the
// text read as on a first visit with an empty journal. Header-only, shared by
// the bench programs; any failure aborts the run.
#pragma once
#include <cstdlib>
#include <string>

#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/readtext.h"
#include "store/journal.h"

namespace bench {

// Empties the paste buffers and makes path, read in code, the file edited; its number.
inline int edit_file(const std::string &path, int code = CODE_SJIS)
{
    if (path.empty() || buff_init(0) != 0)
        std::abort();
    int n = add_edinf(path, code, 0, 0);
    if (n < 0)
        std::abort();
    Edit_no = n;
    if (set_edinf(n) != 0)
        std::abort();
    return n;
}

// Reads file n as on a first visit, with an empty journal; it must hold want_lines lines.
inline void first_read(int n, int want_lines)
{
    cancelLog(Edinf[n]->log_name, n);
    Modify_flag = 0;
    if (set_text(n, 0) != 0 || Total_lines != want_lines)
        std::abort();
}

}  // namespace bench
