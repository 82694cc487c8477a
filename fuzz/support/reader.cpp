// The body of the text-reader targets: the input is a file in one code.
#include <filesystem>
#include <string>
#include <vector>

#include "files/edinf.h"
#include "files/readtext.h"
#include "files/writetext.h"
#include "support/fuzz.h"

namespace fuzz {

namespace {

// True when the text has line ends of one kind only (or none).
bool one_line_end(std::string_view t)
{
    int crlf = 0, cr = 0, lf = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
            ++crlf, ++i;
        else if (t[i] == '\r')
            ++cr;
        else if (t[i] == '\n')
            ++lf;
    }
    return (crlf > 0) + (cr > 0) + (lf > 0) <= 1;
}

std::string read_whole(const std::string &path)
{
    std::string s;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

}  // namespace

// One read, write and read again; the lines read.
static std::vector<std::string> round_trip(int code, std::string_view bytes);

int read_file_in(int code, std::string_view bytes)
{
    std::vector<std::string> first = round_trip(code, bytes);
    if (twice() && round_trip(code, bytes) != first)
        fail("the same file read another text when read again");
    return 0;
}

static std::vector<std::string> round_trip(int code, std::string_view bytes)
{
    reset_run();
    const std::string in = scratch() + "/in.txt", out = scratch() + "/out.txt";
    write_file(in, bytes);
    std::filesystem::remove(out);
    if (load_file(in, code) != 0)
        return {};
    check_store();
    const std::vector<std::string> lines = store_lines();
    // Written as w writes it, the text must read back as the same lines; a
    // Shift-JIS file with one kind of line end must come back byte for byte.
    // (Another name is written in Shift-JIS unless the code option names the file's code.)
    const char *option = code == CODE_EUC ? "-E" : code == CODE_JIS ? "-J" : code == CODE_UNICODE ? "-U" : "";
    if (write_cmd(1, Total_lines, false, out, false, true, option) != 0)
        return lines;
    if (code == CODE_SJIS && one_line_end(bytes) && read_whole(out) != bytes)
        fail("a Shift-JIS file of %zu bytes was written back as %zu other bytes", bytes.size(),
             read_whole(out).size());
    int n = add_edinf(out, code, 0, 0);
    if (n < 0 || set_edinf(n) < 0 || set_text(n, 0) != 0)
        fail("the text written could not be read again");
    check_store();
    std::vector<std::string> again = store_lines();
    // A last line that converts to nothing (a lone escape sequence) is written as
    // nothing after the line end before it, which reads as the end marker: the same
    // bytes are written for either.
    if (lines.size() > 1 && lines.back().empty() && again.size() == lines.size() &&
        again.back() == std::string(1, '\0'))
        again.back().clear();
    if (again != lines) {
        std::size_t i = 0;
        while (i < lines.size() && i < again.size() && lines[i] == again[i])
            ++i;
        fail("line %zu of %zu read back differs (%zu lines now)", i + 1, lines.size(), again.size());
    }
    return lines;
}

}  // namespace fuzz
