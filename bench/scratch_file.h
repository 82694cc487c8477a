// Scratch files of the bench programs: a file of given bytes in a private
// directory that goes, with whatever else was put in it, when the object does;
// and the whole of a file read back. Header-only, shared by the bench programs.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

// The file name holding bytes, in a directory of its own; path() is empty when
// either could not be made.
class ScratchFile {
public:
    ScratchFile(const std::string &name, const std::string &bytes)
    {
        std::error_code ec;
        std::string tmpl = (std::filesystem::temp_directory_path(ec) / "mivo-bench-XXXXXX").string();
        if (ec || !mkdtemp(tmpl.data()))
            return;
        dir_ = tmpl;
        std::string path = dir_ + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        out.close();
        if (out)
            path_ = path;
    }
    ~ScratchFile()
    {
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    const std::string &path() const { return path_; }
    const std::string &dir() const { return dir_; }

private:
    std::string dir_, path_;
};

// The bytes of the file at path; empty when it cannot be read.
inline std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace bench
