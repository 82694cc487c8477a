// Whole-file reading for the tests.
#include "support/fileio.h"

#include <fstream>
#include <sstream>

std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
