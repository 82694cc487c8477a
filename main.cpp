// Entry point of mivo: start-up, the file loop and the end of the run.
#include "files/startup.h"

int main(int argc, char **argv)
{
    reset_run_state();
    return run_program(argc, argv, nullptr);
}
