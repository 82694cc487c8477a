// Console preparation and restore, the interrupt flag, and the ends of a run
// that the user did not ask for: each saves what is unsaved first.
#include "files/fatal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "files/edinf.h"
#include "files/rescue.h"
#include "files/safewrite.h"
#include "host/term.h"
#include "host/termdev.h"
#include "screen/console.h"
#include "store/mem.h"

volatile std::sig_atomic_t Interrupt = 0;

void fatal_reset()
{
    Interrupt = 0;
}

static int Tty_set = 0;  // 1 between set_tty and resave_tty

// poll_interrupt looks at the terminal at most this often (ms), so that Ctrl-C
// stops a long search well within a tenth of a second.
static constexpr int INTR_POLL_MS = 20;
// poll_interrupt reads the clock once in this many calls.
static constexpr unsigned INTR_CLOCK_CALLS = 8;

// Out of memory: the terminal back, the report, then the save (which may not get
// far, but every file it can write is text kept).
static void memory_exit(const char *report)
{
    resave_tty(0);
    std::fputs(report, stderr);
    std::fflush(stderr);
    rescue_all();
}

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
    // From now on a hangup or termination ends the run through lost_terminal, and
    // running out of memory saves what is unsaved before it ends the run.
    term_defer_quit(1);
    Before_memory_exit = memory_exit;
    After_flush = out_settle;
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
    rescue_all();
    std::exit(1);
}

void lost_terminal()
{
    int sig = term_quit_signal();
    resave_tty(0);
    rescue_all();
    std::fflush(nullptr);
    if (sig != 0) {
        // Ended by the signal, as whoever sent it expects.
        term_defer_quit(0);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    std::exit(1);
}

int poll_interrupt()
{
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last;
    static unsigned calls = 0;
    if (Interrupt)
        return 1;
    if (++calls % INTR_CLOCK_CALLS != 0)
        return 0;  // even the clock is read only now and then
    Clock::time_point now = Clock::now();
    if (now - last < std::chrono::milliseconds(INTR_POLL_MS))
        return 0;
    last = now;
    return chk_interrupt();
}

int chk_interrupt()
{
    if (!Interrupt && (term_quit_signal() != 0 || term_ctrl_c_pending()))
        Interrupt = 1;
    return Interrupt;
}
