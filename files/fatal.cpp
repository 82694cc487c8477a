// Console preparation and restore, the interrupt flag and the program-error exit.
#include "files/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "files/edinf.h"
#include "host/term.h"
#include "screen/console.h"

volatile std::sig_atomic_t Interrupt = 0;

static int Tty_set = 0;  // 1 between set_tty and resave_tty

int set_tty(int flag)
{
    if (flag == 1)
        return 0;
    Scr_size = LINES - 1;
    Colm_size = COLS - 8 + (Num_disp ? 0 : 7);
    scrol_area();
    struct sigaction sa{};
    sa.sa_handler = sig_interupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    if (!Tty_set && term_begin() != 0) {
        std::fputs("cannot use the terminal\n", stderr);
        std::exit(1);
    }
    Tty_set = 1;
    set_screen_layout();
    return 0;
}

int resave_tty(int flag)
{
    scrol_all();
    if (flag != 1)
        move_csr(1 - DATA_POS, Scr_size + 1);
    if (Tty_set)
        term_end();
    Tty_set = 0;
    return 0;
}

void sig_interupt(int)
{
    Interrupt = 1;
}

void sig_progerr()
{
    // The terminal is put back first so that the report stays on the screen.
    resave_tty(0);
    std::fputs("\nedit: program error occurd. so exit.\n", stdout);
    std::fflush(stdout);
    std::exit(1);
}

int chk_interrupt()
{
    if (!Interrupt && term_ctrl_c_pending())
        Interrupt = 1;
    return Interrupt;
}
