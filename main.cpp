// Entry point of mivo: start-up, the file loop and the end of the run.
#include <string_view>

#include "command/marks.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/startup.h"
#include "lists/names.h"
#include "screen/message.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        put_usage(0);
        return 1;
    }
    if (argc == 2 && std::string_view(argv[1]) == "-usage")
        return put_usage(1) == 0 ? 0 : 1;

    set_keyfil(argv[0]);
    buff_init(0);
    name_init(&Mark_info);
    // The pending tag search and tag message are cleared, and ErrFile_lst made
    // empty, once tags and error lists exist.
    if (get_args(argc, argv) != 0)
        return 1;
    if (File_cnt == 0) {
        errmsg("no text file argument ");
        return 1;
    }
    if (read_config() != 0)
        return 1;

    Edit_no = 0;
    // A snapshot of the clipboard is taken here (paste buffer 28) once it exists.
    int status = file_loop();
    end_run();
    return status;
}
