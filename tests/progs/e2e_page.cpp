// A small program for the end-to-end tests until the edit loop exists: reads the
// file named on the command line as the editor does, opens the screen, shows the
// first page with its status line, waits for one key and puts the terminal back.
#include "files/edinf.h"
#include "files/fatal.h"
#include "files/readtext.h"
#include "files/startup.h"
#include "screen/console.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"

int main(int argc, char **argv)
{
    set_keyfil(argv[0]);
    if (get_args(argc, argv) != 0 || File_cnt == 0)
        return 1;
    reset_keytbl();
    set_keytbl_data();
    Edit_no = 0;
    set_edinf(Edit_no);
    if (set_text(Edit_no, 1) != 0)
        return 1;
    set_tty(0);
    scr_init(Ed_file, 1, 0, 1);
    getchr(0);
    Is_open_window = 1;
    resave_tty(0);
    end_run();
    return 0;
}
