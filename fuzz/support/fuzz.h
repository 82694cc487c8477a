// What the fuzz targets share: the input cut into parts, a private scratch
// directory, the program's start state put back before every input (so that each
// run is the same whatever came before), a terminal that shows nothing, takes keys
// typed ahead and answers every further wait with Enter, and the report of a
// broken promise.
//
// A target is one file fuzz/NAME.cpp defining LLVMFuzzerTestOneInput (and, when it
// needs one, LLVMFuzzerInitialize), with its seed inputs in fuzz/seeds/NAME/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The input as text.
inline std::string_view text(const std::uint8_t *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}
// The parts of s between the bytes sep; at most n parts (the last one takes the rest).
std::vector<std::string_view> split(std::string_view s, char sep, std::size_t n = SIZE_MAX);
// This process's scratch directory, absolute (made on first use, removed at exit).
const std::string &scratch();
// Removes everything inside the scratch directory.
void clear_scratch();
// Writes text to the file at path (relative paths lie in the scratch directory).
void write_file(const std::string &path, std::string_view text);
// Puts back the globals of every module as a run of the program starts with them,
// with the default key bindings and a UTF-8 terminal.
void reset_run();
// Makes file `name` (in the scratch directory) file 0 of an empty file table and
// reads it in code; 0, or -1 when it was refused.
int load_file(const std::string &name, int code);
// Opens the screen on the current file as the edit loop does, on the quiet terminal.
void open_screen();
// Puts bytes on the quiet terminal as keys typed ahead (reset_run drops those left).
void type_keys(std::string_view bytes);
// The lines of the line store, the end marker included.
std::vector<std::string> store_lines();
// Checks the line store's invariants; a broken one is a finding.
void check_store();
// True when MIVO_FUZZ_TWICE is set: targets then run each input a second time and
// compare what it left, to show that nothing of an earlier input counts.
bool twice();
// Reports a broken promise and stops the run as a crash (a finding).
[[noreturn]] void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The text-reader targets: the bytes as a file in code (CODE_*) are read into the
// line store, written back as w writes them and read again, which must give the
// same lines. Returns 0.
int read_file_in(int code, std::string_view bytes);
// For targets that name files relative to the working directory: turns the
// fuzzer's relative paths in argv into absolute ones and makes the scratch
// directory the working directory. With read_only_outside, every path outside it
// (and outside the fuzzer's corpus and artifact folders) is then made read-only
// for this process; true when that was done, false when the system does not allow
// it (the target must then keep file names inside the scratch directory itself).
bool enter_scratch(int *argc, char ***argv, bool read_only_outside);

}  // namespace fuzz
