// The test file of the whole-session benchmarks: 99,000 Shift-JIS lines with CR LF,
// about 4 MB, every line 32 bytes long and every fifth 64 (so that the line store's
// 32-byte chunks hold it), each starting with its number; shorter files of the same
// kind on request. Header-only, shared by the pty bench programs so that mivo and
// vim are timed on the same text.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "scratch_file.h"

namespace pty_bench {

constexpr size_t Test_lines = 99000;
constexpr char First_marker[] = "START-OF-TEST-FILE";  // on line 1 only
constexpr char Last_marker[] = "END-OF-TEST-FILE";     // on the last line only
constexpr char Search_word[] = "ZEBRAWORD";            // on the last line only
constexpr char Search_wild[] = "ZE*RD";                // wildcard form of Search_word

namespace detail {

// Small deterministic generator, so that every run sees the same file.
struct Lcg {
    uint64_t s = 0x9E3779B97F4A7C15u;
    unsigned next(unsigned n)
    {
        s = s * 6364136223846793005u + 1442695040888963407u;
        return static_cast<unsigned>((s >> 33) % n);
    }
};

// Appends one character of at most room bytes: hiragana, kanji, katakana,
// half-width katakana or a lower-case letter or blank. Filler never holds two
// upper-case letters in a row, so the markers and the word stay unique.
inline void append_char(std::string &line, size_t room, Lcg &g)
{
    unsigned kind = g.next(10);
    if (kind < 6 && room >= 2) {
        unsigned char lead, trail;
        if (kind < 3) {          // hiragana
            lead = 0x82, trail = static_cast<unsigned char>(0x9F + g.next(0x53));
        } else if (kind < 5) {   // level-1 kanji: rows with every cell used
            lead = static_cast<unsigned char>(0x89 + g.next(0x0F));
            trail = static_cast<unsigned char>(0x40 + g.next(0xBC));
            if (trail >= 0x7F)
                ++trail;         // 0x7F is no trail byte
        } else {                 // katakana
            lead = 0x83, trail = static_cast<unsigned char>(0x40 + g.next(0x3F));
        }
        line += static_cast<char>(lead);
        line += static_cast<char>(trail);
    } else if (kind == 6) {      // half-width katakana
        line += static_cast<char>(0xA6 + g.next(0x38));
    } else {
        line += kind == 9 ? ' ' : static_cast<char>('a' + g.next(26));
    }
}

// Line i of a text of lines lines: "nnnnn ", the first line's or the last line's
// markers, and filler up to len bytes.
inline std::string test_line(size_t i, size_t lines, size_t len, Lcg &g)
{
    char num[16];
    std::snprintf(num, sizeof num, "%05zu ", i);
    std::string line = num;
    if (i == 1)
        line += std::string(First_marker) + " ";
    if (i == lines)
        line += std::string(Last_marker) + " " + Search_word + " ";
    while (line.size() < len)
        append_char(line, len - line.size(), g);
    return line;
}

}  // namespace detail

// The whole text of lines lines: line n is "nnnnn " and filler up to 32 bytes (64
// when n is a multiple of 5, and for the last line), then CR LF.
inline std::string make_test_text(size_t lines = Test_lines)
{
    std::string text;
    text.reserve(lines * 40);
    detail::Lcg g;
    for (size_t i = 1; i <= lines; ++i) {
        text += detail::test_line(i, lines, i % 5 == 0 || i == lines ? 64 : 32, g) + "\r\n";
    }
    return text;
}

// A text of lines lines and about `bytes` bytes in all, the kind of file users
// have: line lengths spread evenly from half to one and a half times the mean
// (the line end CR LF counted), each line starting with its number, the markers
// on the first and the last line as in make_test_text. Without final_eol the last
// line has no line end, so that mivo reads no end marker: 99,999 lines are then
// 99,999 lines for it too.
inline std::string make_sized_text(size_t lines, size_t bytes, bool final_eol = true)
{
    std::string text;
    text.reserve(bytes + lines * 4);
    detail::Lcg g, spread;
    spread.s = 0x2545F4914F6CDD1Du;
    const size_t mean = bytes / lines > 2 ? bytes / lines - 2 : 1;
    for (size_t i = 1; i <= lines; ++i) {
        text += detail::test_line(i, lines, mean / 2 + spread.next(static_cast<unsigned>(mean + 1)), g);
        if (i < lines || final_eol)
            text += "\r\n";
    }
    return text;
}

// A test file of lines lines named name, written once into a private directory
// that goes, with whatever else was put in it, when the object does.
class TestFile : public bench::ScratchFile {
public:
    explicit TestFile(size_t lines = Test_lines, const std::string &name = "sjis-4mb.txt")
        : ScratchFile(name, make_test_text(lines))
    {
    }
};

// A file of make_sized_text, made at once, gone with the object.
class SizedFile : public bench::ScratchFile {
public:
    SizedFile(size_t lines, size_t bytes, const std::string &name, bool final_eol = true)
        : ScratchFile(name, make_sized_text(lines, bytes, final_eol))
    {
    }
};

// Path of the test file, made on first use.
inline const std::string &test_file()
{
    static TestFile f;
    return f.path();
}

// Whether prog can be started: a path that exists, or a name found in PATH.
inline bool can_run(const std::string &prog)
{
    if (prog.find('/') != std::string::npos)
        return access(prog.c_str(), X_OK) == 0;
    return std::system(("command -v " + prog + " >/dev/null 2>&1").c_str()) == 0;
}

// Why prog cannot be run on file (the file could not be made, prog is not
// installed), or "" when it can.
inline std::string cannot_run(const std::string &prog, const bench::ScratchFile &file)
{
    if (file.path().empty())
        return "cannot make the test file";
    return can_run(prog) ? std::string() : prog + " is not installed";
}

}  // namespace pty_bench
