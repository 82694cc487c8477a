// Entry point of mivo: start-up, the file loop and the end of the run.
#include "files/startup.h"
#include "host/memory.h"

int main(int argc, char **argv)
{
    mem_tune();
    return run_program(argc, argv, nullptr);
}
