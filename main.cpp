// Entry point of mivo: start-up, the file loop and the end of the run.
int main()
{
    return 1;
}
